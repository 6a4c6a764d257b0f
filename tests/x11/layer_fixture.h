// A fixture for tests of the X11 layer: one connection for the whole test program (the layer is
// global), windows that go away after each test, a recording window procedure, and a pump that runs
// the real message loop until something happened.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "support/xserver.h"

namespace x11test {

using namespace std::chrono_literals;
using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message the recording procedure saw, in order.
inline std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}

inline LRESULT Recorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().push_back({hwnd, msg, wParam, lParam});
    return 0;
}

inline std::vector<Seen> SeenOf(UINT msg, HWND hwnd = 0) {
    std::vector<Seen> out;
    for (const Seen& s : Log())
        if (s.msg == msg && (hwnd == 0 || s.hwnd == hwnd)) out.push_back(s);
    return out;
}

// Runs the message loop until the predicate holds or the time is up (a deadline only a hang misses); a
// short timer keeps the loop waking so the predicate is looked at even when nothing arrives.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const platform::TimerId wake = platform::CreateTimer([] {});
    platform::StartTimer(wake, 5);
    bool reached = false;
    platform::RunMessageLoop([&] {
        reached = done();
        return !reached && std::chrono::steady_clock::now() < deadline;
    });
    platform::DestroyTimer(wake);
    return reached;
}

// Waits until everything the server sent us so far has been read and handled, and the server has done
// what the handlers asked of it. Whatever another client caused before its own XSync is included, so this
// is where a test looks for something that must not have happened.
inline void Settle() {
    XSync(platform::Dpy(), False);
    platform::DoEvents();
    XSync(platform::Dpy(), False);
}

// The path of this test program, for helper processes that run it again.
inline std::string SelfPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// Runs this program again as a helper: only the disabled test HelperMode.DISABLED_Run runs, and it
// looks at TAVIRMO_X11_HELPER to know what to do.
inline std::vector<std::string> HelperArgs() {
    return {"--gtest_filter=HelperMode.DISABLED_Run", "--gtest_also_run_disabled_tests", "--gtest_brief=1"};
}

class LayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(platform::OpenDisplay()); }

    void SetUp() override { Log().clear(); }

    void TearDown() override {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) platform::DestroyWindow(*it);
        made_.clear();
        Settle();
        Log().clear();
    }

    HWND Make(HWND parent, int x, int y, int w, int h, platform::WNDPROC proc = Recorder) {
        HWND hwnd = platform::CreateWindowX(parent, x, y, w, h, proc);
        made_.push_back(hwnd);
        return hwnd;
    }

    // A mapped top-level window that holds the input focus and has been told so.
    HWND MakeActive(int x, int y, int w, int h) {
        HWND hwnd = Make(0, x, y, w, h);
        platform::ShowWindow(hwnd, true);
        platform::ActivateOnMap(hwnd);
        EXPECT_TRUE(PumpUntil([&] {
            const auto activations = SeenOf(platform::WM_ACTIVATE, hwnd);
            return !activations.empty() && activations.back().wParam == platform::WA_ACTIVE;
        }));
        EXPECT_EQ(platform::GetActiveWindow(), hwnd);
        return hwnd;
    }

    std::vector<HWND> made_;
};

}  // namespace x11test
