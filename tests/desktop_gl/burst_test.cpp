// A fast burst of keys while the viewer starts and its quality notice goes: the screen never shows a
// blank white box where the notice is or was, though painting waits while input keeps coming.
#include "desktop_gl/desktop.h"


#include <atomic>
#include <thread>

namespace desktoptest {
namespace {

using testsupport::Child;

constexpr int kBurstKeys = 300;
constexpr auto kKeySpacing = 2ms;
constexpr unsigned long kWhite = 0xFFFFFF;

// A key that has no command: it only restarts the tour, and nothing is drawn for it.
void Burst(Display* dpy) {
    const KeyCode key = XKeysymToKeycode(dpy, XK_a);
    for (int i = 0; i < kBurstKeys; ++i) {
        XTestFakeKeyEvent(dpy, key, True, CurrentTime);
        XTestFakeKeyEvent(dpy, key, False, CurrentTime);
        XFlush(dpy);
        std::this_thread::sleep_for(kKeySpacing);
    }
    XSync(dpy, False);
}

TEST(KeyBurst, NoWhiteBoxWhereTheNoticeIsOrWas) {
    const char* display = getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    Connection keyboard(display);
    ASSERT_NE(keyboard.dpy(), nullptr);
    Display* dpy = keyboard.dpy();
    const int x = keyboard.width() / 2 - kNoticeWidth / 2, y = keyboard.height() / 2 - kNoticeHeight / 2;

    testsupport::TempDir prefix;
    Child viewer(testsupport::ProgramPath(), {"/s"}, {{"TAVIRMO_PREFIX", prefix.path()}});
    Window client = 0;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            client = FindByName(dpy, kCaption);
            return Viewable(dpy, client) && NoticeShows(dpy, client);
        },
        30000ms))
        << "the viewer never showed its notice";

    // Screenshots of the notice's place, on a connection of their own, for as long as the keys come.
    std::atomic<bool> done{false};
    std::atomic<int> shots{0}, whiteBoxes{0};
    std::thread camera([&] {
        Connection eye(display);
        while (!done) {
            const testsupport::Screenshot shot =
                testsupport::Grab(eye.dpy(), eye.root(), x, y, kNoticeWidth, kNoticeHeight);
            if (shot.Empty()) continue;
            ++shots;
            if (Share(shot, [&](int px, int py) { return shot.At(px, py) == kWhite; }) > 0.5) ++whiteBoxes;
        }
    });
    // Bursts while the notice shows, and one more once it has gone.
    bool hidden = false;
    for (int burst = 0; burst < 40 && viewer.Running(); ++burst) {
        Burst(dpy);
        if (hidden) break;
        hidden = !NoticeShows(dpy, client);
    }
    done = true;
    camera.join();

    EXPECT_TRUE(hidden) << "the notice never went";
    EXPECT_GT(shots, 0);
    EXPECT_EQ(whiteBoxes, 0) << "of " << shots << " screenshots";
    EXPECT_TRUE(viewer.Running()) << "keys without a command ended the viewer: " << viewer.Stderr();
}

}  // namespace
}  // namespace desktoptest
