// Activation and focus: GetActiveWindow, WM_ACTIVATE, SetFocus that never steals from another client.
#include "x11/layer_fixture.h"

#include "platform/cursor.h"

namespace x11test {
namespace {

using platform::GetActiveWindow;
using platform::WA_ACTIVE;
using platform::WA_INACTIVE;
using platform::WM_ACTIVATE;

// Reads the server's focus window through the given connection; the revert mode is ignored.
Window FocusSeenBy(Display* dpy) {
    Window focus;
    int revert;
    XGetInputFocus(dpy, &focus, &revert);
    return focus;
}

class FocusTest : public LayerTest {
protected:
    void TearDown() override {
        // Leave the server as the next test expects it: nobody's window focused.
        XSetInputFocus(platform::Dpy(), PointerRoot, RevertToPointerRoot, CurrentTime);
        LayerTest::TearDown();
    }
};

TEST_F(FocusTest, ShownFormIsActivatedOnceMapped) {
    HWND form = Make(0, 50, 50, 200, 150);
    // Before the show, no window of ours is active.
    EXPECT_EQ(GetActiveWindow(), 0);
    platform::ShowWindow(form, true);
    // Activation is asked for here but comes only after the window is mapped, so the test pumps
    // until WM_ACTIVATE arrives.
    platform::ActivateOnMap(form);
    ASSERT_TRUE(PumpUntil([&] { return !SeenOf(WM_ACTIVATE, form).empty(); }));
    EXPECT_EQ(GetActiveWindow(), form);
    EXPECT_EQ(SeenOf(WM_ACTIVATE, form)[0].wParam, WA_ACTIVE);
}

TEST_F(FocusTest, AnotherClientTakingTheFocusDeactivatesAndATimerCannotTakeItBack) {
    HWND form = MakeActive(50, 50, 300, 200);
    HWND surface = Make(form, 0, 0, 300, 200);
    platform::ShowWindow(surface, true);
    Settle();

    // The viewer's 1 ms timer gives its drawing surface the focus on every tick.
    int ticks = 0;
    platform::TimerId timer = platform::CreateTimer([&] {
        ++ticks;
        platform::SetFocus(surface);
    });
    platform::StartTimer(timer, 1);
    ASSERT_TRUE(PumpUntil([&] { return platform::GetFocus() == surface; }));
    EXPECT_EQ(GetActiveWindow(), form) << "a child holding the focus keeps its form active";
    // Clearing the log leaves only the activation messages that follow the other client's focus
    // grab.
    Log().clear();

    testsupport::OtherClient other;
    Window theirs = other.MakeWindow(400, 50, 100, 100);
    other.TakeFocus(theirs);
    const int ticksBefore = ticks;
    ASSERT_TRUE(PumpUntil([&] { return !SeenOf(WM_ACTIVATE, form).empty() && SeenOf(WM_ACTIVATE, form).back().wParam == WA_INACTIVE; }));
    // More than 20 further ticks mean more than 20 SetFocus calls came after the deactivation, and
    // each one had to be refused.
    EXPECT_TRUE(PumpUntil([&] { return ticks - ticksBefore > 20; })) << "the timer went on ticking";
    Settle();
    platform::DestroyTimer(timer);

    EXPECT_EQ(GetActiveWindow(), 0);
    // Our focus is 0 while the server's focus stays with the other client's window, so the timer's
    // calls did not move the server's focus back.
    EXPECT_EQ(platform::GetFocus(), 0);
    EXPECT_EQ(FocusSeenBy(other.dpy()), theirs);
    const auto activations = SeenOf(WM_ACTIVATE, form);
    EXPECT_EQ(activations.back().wParam, WA_INACTIVE);
    EXPECT_EQ(std::count_if(activations.begin(), activations.end(),
                            [](const Seen& s) { return s.wParam == WA_ACTIVE; }),
              0)
        << "no activation came back";
}

TEST_F(FocusTest, PointerRootOverOurWindowIsNotTheFocus) {
    HWND form = MakeActive(50, 50, 300, 200);
    platform::SetCursorPos(100, 100);  // over the form
    testsupport::OtherClient other;
    // With PointerRoot the server sends keys to whatever window is under the pointer, here our
    // form, yet the layer must count this as losing the focus.
    XSetInputFocus(other.dpy(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(other.dpy(), False);
    ASSERT_TRUE(PumpUntil([&] { return !SeenOf(WM_ACTIVATE, form).empty() && SeenOf(WM_ACTIVATE, form).back().wParam == WA_INACTIVE; }));
    Settle();
    EXPECT_EQ(GetActiveWindow(), 0);
    EXPECT_EQ(SeenOf(WM_ACTIVATE, form).back().wParam, WA_INACTIVE);
}

TEST_F(FocusTest, SetFocusMovesAmongOwnWindowsOnlyWhileActive) {
    HWND form = MakeActive(50, 50, 300, 200);
    HWND a = Make(form, 0, 0, 100, 100);
    HWND b = Make(form, 100, 0, 100, 100);
    HWND hidden = Make(form, 200, 0, 50, 50);
    platform::ShowWindow(a, true);
    platform::ShowWindow(b, true);
    Settle();

    // The form has held the focus since MakeActive, so the first move returns the form.
    EXPECT_EQ(platform::SetFocus(a), form) << "returns the window that had the focus";
    EXPECT_EQ(platform::GetFocus(), a);
    EXPECT_EQ(platform::SetFocus(b), a);
    EXPECT_EQ(platform::GetFocus(), b);
    // The hidden child was never shown, so the call fails and the focus stays on b.
    EXPECT_EQ(platform::SetFocus(hidden), 0) << "an unmapped window cannot take the focus";
    EXPECT_EQ(platform::GetFocus(), b);
    Settle();
    const auto activations = SeenOf(WM_ACTIVATE);
    // The one WM_ACTIVATE is the form's own activation from MakeActive, since SetUp cleared the
    // log.
    EXPECT_EQ(activations.size(), 1u) << "moving among our own windows is no deactivation";

    testsupport::OtherClient other;
    Window theirs = other.MakeWindow(400, 50, 100, 100);
    other.TakeFocus(theirs);
    // Once another client holds the focus, our form is inactive and SetFocus refuses even our own
    // mapped child.
    EXPECT_EQ(platform::SetFocus(a), 0);
    EXPECT_EQ(FocusSeenBy(other.dpy()), theirs);
    EXPECT_EQ(platform::SetFocus(0x1FFFFFF0), 0) << "not our window";
}

}  // namespace
}  // namespace x11test
