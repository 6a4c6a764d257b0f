// The mouse wheel: buttons 4 and 5 become WM_MOUSEWHEEL for the focused window, 6 and 7 do not.
#include "x11/layer_fixture.h"


#include "platform/cursor.h"

namespace x11test {
namespace {

using platform::HIWORD;
using platform::LOWORD;
using platform::WM_MOUSEWHEEL;

// One expected wheel turn: the X button, whether Ctrl is held, the signed distance in the high
// word of wParam, and the key flags in its low word.
struct WheelCase {
    unsigned button;
    bool ctrl;
    std::int16_t distance;
    platform::WORD flags;
};

class WheelTest : public LayerTest {
protected:
    // Ctrl is pressed before the click and released after it, so both button events carry the
    // Control modifier. XSync pushes the events to the server before the test pumps.
    void Turn(unsigned button, bool ctrl) {
        Display* dpy = input_.dpy();
        const KeyCode control = XKeysymToKeycode(dpy, XK_Control_L);
        if (ctrl) XTestFakeKeyEvent(dpy, control, True, CurrentTime);
        XTestFakeButtonEvent(dpy, button, True, CurrentTime);
        XTestFakeButtonEvent(dpy, button, False, CurrentTime);
        if (ctrl) XTestFakeKeyEvent(dpy, control, False, CurrentTime);
        XSync(dpy, False);
    }

    // A separate connection so the injected input comes through the server, just as real input
    // would.
    testsupport::OtherClient input_;
};

TEST_F(WheelTest, TurnsReachTheFocusedWindowWithDistanceFlagsAndScreenPosition) {
    HWND form = MakeActive(100, 100, 400, 300);
    HWND surface = Make(form, 0, 0, 400, 300);
    platform::ShowWindow(surface, true);
    Settle();
    ASSERT_NE(platform::SetFocus(surface), 0);
    // Screen position 250,180 lies inside the form, which spans 100 to 500 across and 100 to 400
    // down.
    platform::SetCursorPos(250, 180);

    const WheelCase cases[] = {
        {4, false, 120, 0},
        {5, false, -120, 0},
        {4, true, 120, platform::MK_CONTROL},
        {5, true, -120, platform::MK_CONTROL},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << (c.ctrl ? " with Ctrl" : ""));
        Log().clear();
        Turn(c.button, c.ctrl);
        // Waits for the first wheel message, and Settle then drains the rest, so a duplicate
        // message would fail the size check.
        ASSERT_TRUE(PumpUntil([] { return !SeenOf(WM_MOUSEWHEEL).empty(); }));
        Settle();
        const auto wheel = SeenOf(WM_MOUSEWHEEL);
        ASSERT_EQ(wheel.size(), 1u);
        EXPECT_EQ(wheel[0].hwnd, surface);
        // The cast restores the sign: -120 stored as a WORD is 0xFF88, and casting it to int16
        // gives back -120.
        EXPECT_EQ(static_cast<std::int16_t>(HIWORD(wheel[0].wParam)), c.distance);
        EXPECT_EQ(LOWORD(wheel[0].wParam), c.flags);
        EXPECT_EQ(wheel[0].wParam < 0, c.distance < 0) << "the whole wParam is negative towards the user";
        // lParam carries screen coordinates: 250,180, not the form-relative 150,80.
        EXPECT_EQ(LOWORD(wheel[0].lParam), 250);
        EXPECT_EQ(HIWORD(wheel[0].lParam), 180);
    }
}

TEST_F(WheelTest, HorizontalButtonsAreNoWheelMessages) {
    HWND form = MakeActive(100, 100, 400, 300);
    platform::SetCursorPos(250, 180);
    (void)form;
    Turn(6, false);
    Turn(7, false);
    // Gives any message from buttons 6 and 7 time to arrive, so an empty list means they produced
    // none.
    Settle();
    EXPECT_TRUE(SeenOf(WM_MOUSEWHEEL).empty());
}

TEST_F(WheelTest, WithoutTheFocusTheWindowUnderThePointerGetsIt) {
    HWND form = MakeActive(100, 100, 400, 300);
    HWND left = Make(form, 0, 0, 200, 300);
    HWND right = Make(form, 200, 0, 200, 300);
    platform::ShowWindow(left, true);
    platform::ShowWindow(right, true);
    testsupport::OtherClient other;
    Window theirs = other.MakeWindow(600, 100, 100, 100);
    // Focus goes to another client, so none of our windows holds it.
    other.TakeFocus(theirs);
    // Screen x 400 is form-relative x 300, which falls inside the right child's span of 200 to
    // 400.
    platform::SetCursorPos(400, 200);  // over the right-hand child
    Turn(5, false);
    ASSERT_TRUE(PumpUntil([] { return !SeenOf(WM_MOUSEWHEEL).empty(); }));
    EXPECT_EQ(SeenOf(WM_MOUSEWHEEL)[0].hwnd, right);
    // Returns focus to the pointer so that later tests do not start with the other client holding
    // it.
    XSetInputFocus(platform::Dpy(), PointerRoot, RevertToPointerRoot, CurrentTime);
}

}  // namespace
}  // namespace x11test
