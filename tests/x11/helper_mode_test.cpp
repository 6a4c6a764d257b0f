// The helper side of tests that need a second process: this test program runs itself again with
// TAVIRMO_X11_HELPER set (see HelperArgs), and this disabled test does the one job asked for.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cursor.h"
#include "x11/layer_fixture.h"

namespace x11test {
namespace {

// Exit statuses of the helper.
constexpr int kHelperDone = 0;
constexpr int kNoDisplay = 3;
constexpr int kUnknownMode = 4;

constexpr int kTicksBeforeReady = 3;

int RunHelper(const std::string& mode) {
    if (!platform::OpenDisplay()) return kNoDisplay;
    if (mode == "open") return kHelperDone;
    if (mode == "find") {
        const char* caption = std::getenv("TAVIRMO_X11_CAPTION");
        std::fprintf(stderr, "%d\n", platform::FindWindowA(nullptr, caption ? caption : ""));
        return kHelperDone;
    }
    if (mode == "loop") {
        // A shown window and a 1 ms timer that draws, then the message loop for ever. "ready" once the
        // loop has run the timer a few times.
        HWND hwnd = platform::CreateWindowX(0, 0, 0, 200, 200, Recorder);
        platform::ShowWindow(hwnd, true);
        int ticks = 0;
        platform::TimerId timer = platform::CreateTimer([hwnd, &ticks] {
            XClearWindow(platform::Dpy(), hwnd);
            XSync(platform::Dpy(), False);
            if (++ticks == kTicksBeforeReady) {
                std::fprintf(stderr, "ready\n");
                std::fflush(stderr);
            }
        });
        platform::StartTimer(timer, 1);
        platform::RunMessageLoop([] { return true; });
        return kHelperDone;
    }
    return kUnknownMode;
}

TEST(HelperMode, DISABLED_Run) {
    const char* mode = std::getenv("TAVIRMO_X11_HELPER");
    if (!mode) GTEST_SKIP() << "only runs as a helper process";
    std::fflush(stdout);
    std::_Exit(RunHelper(mode));
}

}  // namespace
}  // namespace x11test
