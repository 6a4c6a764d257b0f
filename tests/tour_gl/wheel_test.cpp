// The wheel: the hook on the drawing surface, the zoom step with its limits and redraw, and a real
// wheel turn on the shown viewer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "support/xserver.h"
#include "tour_gl/tour_fixture.h"
#include "viewer/GLinicializace.h"

namespace {

using namespace scenetest;
using namespace tourtest;
using platform::LPARAM;
using platform::MAKELONG;
using platform::WPARAM;

using WheelTest = TourTest;

// Packs the flags as the first and the distance as the second argument of MAKELONG, the low and
// high words of a wheel message's wParam; Wheel(-120, MK_CONTROL) puts -120 in the high word and
// the control flag in the low word.
constexpr WPARAM Wheel(std::int32_t distance, std::int32_t flags = 0) { return MAKELONG(flags, distance); }

// One wheel message, the field of view before it, and the field of view expected after it.
struct StepCase {
    std::int32_t fov;
    WPARAM wParam;
    std::int32_t fovAfter;
};

// Whatever the distance, one message moves the field of view by exactly 4: a negative distance
// widens it, while a positive or zero distance narrows it. The result stays within 60..120, so 118
// with -120 would reach 122 and is held at 120.
TEST_F(WheelTest, EachMessageIsOneStepOfFourWithinTheLimitsAndAFullRedraw) {
    const StepCase cases[] = {
        {118, Wheel(-120), 120},                                 // towards the user: wider, capped
        {120, Wheel(-120), 120},                                 // held, still redrawn
        {62, Wheel(120), 60},                                    // away: narrower, floored
        {60, Wheel(120), 60},
        {100, Wheel(240), 96},                                   // two notches are one step
        {100, Wheel(-360), 104},
        {100, Wheel(-120, platform::MK_CONTROL), 104},           // the flags never turn the direction
        {100, Wheel(120, platform::MK_CONTROL | platform::MK_SHIFT), 96},
        {100, 0, 96},                                            // no distance at all narrows
    };
    Form1Window& viewer = Viewer();
    for (const StepCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "field of view " << c.fov << ", wParam " << c.wParam);
        viewer.View.FieldOfView = c.fov;
        // TourCounter and Yaw get distinct values, so the checks below show that the wheel leaves
        // the tour and the angles alone.
        viewer.View.TourCounter = 1234;
        viewer.View.Yaw = 12.5f;
        const ViewState before = viewer.View;
        // Observe reads back what the message drew; every case must be a full redraw, including
        // one held at a limit.
        const Drawn drawn = Observe([&] {
            // lParam carries a cursor position that no case varies.
            platform::SendMessageA(viewer.Picture1.hWnd(), platform::WM_MOUSEWHEEL, c.wParam, MAKELONG(640, 512));
        });
        EXPECT_EQ(viewer.View.FieldOfView, c.fovAfter);
        EXPECT_EQ(drawn, kFullRedraw);
        EXPECT_EQ(viewer.View.TourCounter, before.TourCounter);
        EXPECT_EQ(viewer.View.Yaw, before.Yaw);
        EXPECT_EQ(viewer.View.Pitch, before.Pitch);
    }
}

// The procedure the hook keeps, replaced for a moment by one that records what reaches it.
struct Passed {
    platform::HWND hwnd;
    platform::UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    // The field of view when the message reaches the kept procedure, which shows whether the zoom
    // step ran before the message was passed on.
    std::int32_t fovThen;
};
// Filled by Recorder and cleared before each case.
std::vector<Passed> passed;

// The result is derived from the message, so the test can check that the hook returns the kept
// procedure's result unchanged.
platform::LRESULT Recorder(platform::HWND hwnd, platform::UINT msg, WPARAM wParam, LPARAM lParam) {
    passed.push_back({hwnd, msg, wParam, lParam, Viewer().View.FieldOfView});
    return static_cast<platform::LRESULT>(0x5000 + msg);
}

TEST_F(WheelTest, EveryMessageGoesOnToTheKeptProcedureUnchangedWithItsResult) {
    struct PassCase {
        platform::UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        std::int32_t fovAfter;
    };
    // Only the wheel message changes the field of view, 100 to 104, and it does so before passing
    // on; the other messages, including the private 0x0401, arrive with 100 untouched.
    const PassCase cases[] = {
        {platform::WM_KEYDOWN, platform::VK_F1, 0x003B0001, 100},
        {platform::WM_PAINT, 0, 0, 100},
        {platform::WM_MOUSEMOVE, platform::MK_LBUTTON, MAKELONG(5, 7), 100},
        {0x0401, -1, -2, 100},
        {platform::WM_MOUSEWHEEL, Wheel(-120, platform::MK_RBUTTON), MAKELONG(300, 200), 104},  // after its step
    };
    Form1Window& viewer = Viewer();
    const platform::HWND surface = viewer.Picture1.hWnd();
    const std::int32_t kept = GLinicializace::KeptWheelProc;
    // Recorder stands in as the kept procedure for the loop, and the old value is put back after
    // it.
    GLinicializace::KeptWheelProc = platform::AddressOf(&Recorder);
    for (const PassCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "message " << c.msg);
        viewer.View.FieldOfView = 100;
        passed.clear();
        const platform::LRESULT result = platform::SendMessageA(surface, c.msg, c.wParam, c.lParam);
        EXPECT_EQ(result, static_cast<platform::LRESULT>(0x5000 + c.msg));
        ASSERT_EQ(passed.size(), 1u);
        EXPECT_EQ(passed[0].hwnd, surface);
        EXPECT_EQ(passed[0].msg, c.msg);
        EXPECT_EQ(passed[0].wParam, c.wParam);
        EXPECT_EQ(passed[0].lParam, c.lParam);
        EXPECT_EQ(passed[0].fovThen, c.fovAfter);
        EXPECT_EQ(viewer.View.FieldOfView, c.fovAfter);
    }
    GLinicializace::KeptWheelProc = kept;
}

TEST_F(WheelTest, UnhookingPutsTheKeptProcedureBackAsOftenAsItIsCalled) {
    Form1Window& viewer = Viewer();
    const platform::HWND surface = viewer.Picture1.hWnd();
    const std::int32_t hooked = platform::AddressOf(&GLinicializace::WheelProc);
    const std::int32_t kept = GLinicializace::KeptWheelProc;
    // The checks below can tell hooked from unhooked only if kept is nonzero and differs from
    // WheelProc's address.
    ASSERT_NE(kept, 0);
    ASSERT_NE(kept, hooked);
    ASSERT_EQ(platform::GetWindowLongA(surface, platform::GWL_WNDPROC), hooked);

    // Both calls restore the kept procedure and leave KeptWheelProc as it was, so a second unhook
    // changes nothing.
    for (int time = 1; time <= 2; ++time) {
        GLinicializace::UnhookWheel(surface);
        EXPECT_EQ(platform::GetWindowLongA(surface, platform::GWL_WNDPROC), kept) << "call " << time;
        EXPECT_EQ(GLinicializace::KeptWheelProc, kept) << "call " << time;
    }
    // Unhooked, a wheel message reaches the surface's own procedure and zooms no more.
    viewer.View.FieldOfView = 100;
    platform::SendMessageA(surface, platform::WM_MOUSEWHEEL, Wheel(120), 0);
    EXPECT_EQ(viewer.View.FieldOfView, 100);

    // Hooked again for the other tests.
    GLinicializace::HookWheel(surface);
    EXPECT_EQ(platform::GetWindowLongA(surface, platform::GWL_WNDPROC), hooked);
    EXPECT_EQ(GLinicializace::KeptWheelProc, kept);

    // With nothing kept, unhooking leaves the procedure as it is.
    GLinicializace::KeptWheelProc = 0;
    GLinicializace::UnhookWheel(surface);
    EXPECT_EQ(platform::GetWindowLongA(surface, platform::GWL_WNDPROC), hooked);
    GLinicializace::KeptWheelProc = kept;
}

// Presses of buttons 4 and 5 are faked through XTest on another connection, and the viewer
// receives each as one wheel step.
TEST_F(WheelTest, ARealWheelTurnZoomsTheShownViewerAndLeavesTheTourCounting) {
    Form1Window& viewer = Viewer();
    testsupport::OtherClient input;
    struct Turn {
        unsigned button;
        std::int32_t fovAfter;
    };
    viewer.View.FieldOfView = 100;
    // Starting from 100, button 4 narrows to 96, and two presses of button 5 widen to 100 and then
    // 104.
    for (const Turn turn : {Turn{4, 96}, Turn{5, 100}, Turn{5, 104}}) {  // 4: away from the user
        SCOPED_TRACE(::testing::Message() << "button " << turn.button);
        const std::int32_t fov = viewer.View.FieldOfView;
        viewer.View.TourCounter = 1234;
        XTestFakeButtonEvent(input.dpy(), turn.button, True, CurrentTime);
        XTestFakeButtonEvent(input.dpy(), turn.button, False, CurrentTime);
        XSync(input.dpy(), False);
        // Events are pumped until the field of view leaves its value from before the press; Settle
        // then lets any further messages run before the checks.
        ASSERT_TRUE(testsupport::WaitFor([&] {
            platform::DoEvents();
            return viewer.View.FieldOfView != fov;
        }));
        Settle();
        EXPECT_EQ(viewer.View.FieldOfView, turn.fovAfter);
        // Unlike a key press, which restarts the tour, a wheel turn leaves the counter where it
        // was.
        EXPECT_EQ(viewer.View.TourCounter, 1234);
    }
}

}  // namespace
