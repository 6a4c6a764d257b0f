// The automatic tour, the active-window watch and the notice timer, driven tick by tick on the shown
// viewer and with its real timers; what each tick draws is read back from the real renderer.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iostream>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "support/xserver.h"
#include "tour_gl/tour_fixture.h"
#include "viewer/GLdeklarace.h"
#include "viewer/GLinicializace.h"
#include "viewer/Tour.h"

namespace {

using namespace scenetest;
using namespace tourtest;
using namespace std::chrono_literals;

// The steps of one axis, each summed in double and kept in single precision; a whole turn or more is
// given back.
struct Run {
    double step;
    int ticks;
};
float Fold(float angle, std::initializer_list<Run> runs) {
    for (const Run run : runs) {
        for (int i = 0; i < run.ticks; ++i) {
            angle = static_cast<float>(static_cast<double>(angle) + run.step);
            if (angle >= 360 || angle <= -360) angle = std::fmod(angle, 360.0f);
        }
    }
    return angle;
}

// How far an angle turned, whole turns aside: in [-180, 180].
double TurnedBy(float from, float to) { return std::remainder(static_cast<double>(to) - from, 360.0); }

// --- single ticks ------------------------------------------------------------------------------------

struct TickCase {
    std::int16_t before;       // TourCounter before the tick
    std::int32_t fov, fovAfter;
    std::vector<double> yawSteps, pitchSteps;
    Drawn drawn;
    std::int16_t after;        // TourCounter after the tick
};

TEST_F(TourTest, EachTickRunsEveryPhaseWhoseRangeHoldsTheCounter) {
    const TickCase cases[] = {
        {0, 100, 100, {}, {}, kNothing, 1},
        {248, 100, 100, {}, {}, kNothing, 249},
        {249, 100, 101, {}, {}, kFullRedraw, 250},
        {273, 119, 120, {}, {}, kFullRedraw, 274},
        {273, 120, 120, {}, {}, kFullRedraw, 274},      // held at the limit, still redrawn
        {274, 120, 119, {}, {}, kFullRedraw, 275},      // up to the limit and down again
        {274, 100, 100, {}, {}, kFullRedraw, 275},      // +1 then -1
        {298, 61, 60, {}, {}, kFullRedraw, 299},
        {298, 60, 60, {}, {}, kFullRedraw, 299},
        {299, 95, 94, {-0.2}, {}, kFullRedrawThenReplay, 300},
        {300, 94, 94, {-0.2}, {}, kReplay, 301},
        {599, 94, 94, {-0.2}, {-0.2}, kReplay, 600},
        {600, 94, 94, {}, {-0.2}, kReplay, 601},
        {899, 94, 94, {0.1}, {-0.2}, kReplay, 900},
        {1199, 94, 94, {0.1, 0.1}, {}, kReplay, 1200},
        {1499, 94, 94, {0.1}, {-0.2}, kReplay, 1500},
        {1799, 94, 94, {}, {-0.2, -0.1}, kReplay, 1800},
        {2099, 94, 94, {0.2}, {-0.1}, kReplay, 2100},
        {2399, 94, 94, {0.2}, {0.4}, kReplay, 2400},
        {2899, 94, 94, {0.4}, {0.4}, kReplay, 2900},
        {3498, 94, 94, {0.4}, {}, kReplay, 3499},
        {3499, 94, 94, {0.4}, {}, kReplay, 300},         // the last tick of a pass wraps
    };
    Form1Window& viewer = Viewer();
    for (const TickCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tick at " << c.before + 1 << ", field of view " << c.fov);
        viewer.View.TourCounter = c.before;
        viewer.View.FieldOfView = c.fov;
        viewer.View.Yaw = 37.3f;
        viewer.View.Pitch = -12.7f;
        float yaw = viewer.View.Yaw, pitch = viewer.View.Pitch;
        for (const double step : c.yawSteps) yaw = Fold(yaw, {{step, 1}});
        for (const double step : c.pitchSteps) pitch = Fold(pitch, {{step, 1}});

        const Drawn drawn = Observe([&] { viewer.Timer1_Timer(); });

        EXPECT_EQ(viewer.View.TourCounter, c.after);
        EXPECT_EQ(viewer.View.FieldOfView, c.fovAfter);
        EXPECT_EQ(viewer.View.Yaw, yaw);
        EXPECT_EQ(viewer.View.Pitch, pitch);
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST_F(TourTest, AfterTheWrapTheNextTickTurnsAloneAndTheZoomDoesNotReturn) {
    Form1Window& viewer = Viewer();
    viewer.View.TourCounter = 3499;
    viewer.View.FieldOfView = 94;
    viewer.Timer1_Timer();
    ASSERT_EQ(viewer.View.TourCounter, 300);
    const float yaw = viewer.View.Yaw;
    const Drawn drawn = Observe([&] { viewer.Timer1_Timer(); });
    EXPECT_EQ(viewer.View.TourCounter, 301);
    EXPECT_EQ(viewer.View.FieldOfView, 94);
    EXPECT_EQ(viewer.View.Yaw, Fold(yaw, {{-0.2, 1}}));
    EXPECT_EQ(drawn, kReplay);
}

TEST_F(TourTest, AResetStartsTheScriptAgainFromTheCurrentFieldOfView) {
    Form1Window& viewer = Viewer();
    viewer.View.TourCounter = 2000;
    viewer.View.FieldOfView = 72;
    viewer.View.TourCounter = 0;  // what a key or a mouse move does
    const ViewState before = viewer.View;
    viewer.Timer1_Timer();
    EXPECT_EQ(viewer.View.TourCounter, 1);
    EXPECT_EQ(viewer.View.Pitch, before.Pitch);
    EXPECT_EQ(viewer.View.Yaw, before.Yaw);
    while (viewer.View.TourCounter < 250) viewer.Timer1_Timer();
    EXPECT_EQ(viewer.View.FieldOfView, 73);
}

// --- the zoom out and back in -------------------------------------------------------------------------

struct ZoomCase {
    std::int32_t start;
    std::vector<std::pair<std::int16_t, std::int32_t>> fovAfterTick;
};

TEST_F(TourTest, TheZoomWidensToAtMost120AndNarrowsBackFromThere) {
    const ZoomCase cases[] = {
        {100, {{249, 100}, {250, 101}, {268, 119}, {269, 120}, {274, 120}, {275, 119}, {276, 118}, {299, 95}, {300, 94}}},
        {94, {{269, 114}, {274, 119}, {275, 119}, {300, 94}}},
        {120, {{250, 120}, {275, 119}, {300, 94}}},
        {80, {{274, 105}, {275, 105}, {300, 80}}},
        {60, {{250, 61}, {274, 85}, {275, 85}, {276, 84}, {300, 60}}},  // up to 86 inside the tick at 275
    };
    Form1Window& viewer = Viewer();
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.start);
        viewer.View = InitialView();
        viewer.View.FieldOfView = c.start;
        std::size_t next = 0;
        for (std::int16_t tick = 1; tick <= 301; ++tick) {
            // Every tick of the zoom is a full redraw; the quiet ticks before it draw nothing.
            const bool watched = tick == 1 || tick >= 245;
            const Drawn drawn = watched ? Observe([&] { viewer.Timer1_Timer(); }) : (viewer.Timer1_Timer(), Drawn{});
            ASSERT_EQ(viewer.View.TourCounter, tick);
            if (watched) {
                const Drawn expected = tick < 250   ? kNothing
                                       : tick < 300 ? kFullRedraw
                                       : tick == 300 ? kFullRedrawThenReplay
                                                     : kReplay;
                EXPECT_EQ(drawn, expected) << "tick " << tick;
            }
            if (next < c.fovAfterTick.size() && c.fovAfterTick[next].first == tick) {
                EXPECT_EQ(viewer.View.FieldOfView, c.fovAfterTick[next].second) << "after tick " << tick;
                ++next;
            }
            if (tick < 300) {
                EXPECT_EQ(viewer.View.Yaw, 0.0f) << "tick " << tick;
                EXPECT_EQ(viewer.View.Pitch, 0.0f) << "tick " << tick;
            }
        }
        EXPECT_EQ(next, c.fovAfterTick.size());
    }
}

// --- whole passes -------------------------------------------------------------------------------------

TEST_F(TourTest, APassAddsTheNominalTurnsWithinSinglePrecisionDrift) {
    Form1Window& viewer = Viewer();
    const SmallSurface cheapFrames;  // thousands of real frames
    viewer.View.TourCounter = 0;
    for (int tick = 1; tick < 3500; ++tick) viewer.Timer1_Timer();
    ASSERT_EQ(viewer.View.TourCounter, 3499);
    viewer.Timer1_Timer();
    ASSERT_EQ(viewer.View.TourCounter, 300);
    EXPECT_EQ(viewer.View.FieldOfView, 94);
    const float firstYaw = Fold(0, {{-0.2, 301}, {0.1, 301}, {0.1, 301}, {0.2, 301}, {0.4, 601}});
    const float firstPitch = Fold(0, {{-0.2, 301}, {-0.2, 301}, {-0.1, 301}, {0.4, 501}});
    EXPECT_EQ(viewer.View.Yaw, firstYaw);
    EXPECT_EQ(viewer.View.Pitch, firstPitch);
    EXPECT_NEAR(viewer.View.Yaw, 300.6, 0.01);
    EXPECT_NEAR(viewer.View.Pitch, 49.9, 0.01);

    // A later pass runs from 301 to 3500: one tick less of the first turn, no zoom.
    for (int tick = 301; tick < 3500; ++tick) viewer.Timer1_Timer();
    ASSERT_EQ(viewer.View.TourCounter, 3499);
    viewer.Timer1_Timer();
    ASSERT_EQ(viewer.View.TourCounter, 300);
    EXPECT_EQ(viewer.View.FieldOfView, 94);
    EXPECT_EQ(viewer.View.Yaw, Fold(firstYaw, {{-0.2, 300}, {0.1, 301}, {0.1, 301}, {0.2, 301}, {0.4, 601}}));
    EXPECT_EQ(viewer.View.Pitch, Fold(firstPitch, {{-0.2, 301}, {-0.2, 301}, {-0.1, 301}, {0.4, 501}}));
    EXPECT_NEAR(TurnedBy(firstYaw, viewer.View.Yaw), 300.8 - 360, 0.01);
    EXPECT_NEAR(TurnedBy(firstPitch, viewer.View.Pitch), 49.9, 0.01);
}

// A screen saver runs for weeks. Thirty days of ticks at 64 a second, the script alone: every pass after
// the first turns the view by the same amounts, and the angles stay within a turn.
TEST(TourScript, ThirtyDaysOfTicksTurnEveryPassAlike) {
    constexpr std::int64_t kTicks = std::int64_t{30} * 24 * 60 * 60 * 64;
    ViewState view;
    view.FieldOfView = 100;
    const auto noDrawing = [](TourRedraw) {};
    std::int64_t passes = 0, unlike = 0;
    float passYaw = 0, passPitch = 0;
    double firstYawTurn = 0, firstPitchTurn = 0;
    for (std::int64_t tick = 0; tick < kTicks; ++tick) {
        view.TourCounter = static_cast<std::int16_t>(view.TourCounter + 1);
        RunTourPhases(view, noDrawing);
        if (!(std::fabs(view.Yaw) < 360 && std::fabs(view.Pitch) < 360)) {
            FAIL() << "after tick " << tick << ": yaw " << view.Yaw << ", pitch " << view.Pitch;
        }
        if (view.TourCounter != 300) continue;  // a pass ends with the wrap
        const double yawTurn = TurnedBy(passYaw, view.Yaw), pitchTurn = TurnedBy(passPitch, view.Pitch);
        if (passes == 1) {
            firstYawTurn = yawTurn;
            firstPitchTurn = pitchTurn;
        } else if (passes > 1 && (std::fabs(yawTurn - firstYawTurn) > 0.01 || std::fabs(pitchTurn - firstPitchTurn) > 0.01)) {
            if (++unlike == 1)
                ADD_FAILURE() << "pass " << passes << " turned yaw by " << yawTurn << " and pitch by " << pitchTurn
                              << ", the first whole pass by " << firstYawTurn << " and " << firstPitchTurn;
        }
        passYaw = view.Yaw;
        passPitch = view.Pitch;
        ++passes;
    }
    EXPECT_EQ(unlike, 0) << "of " << passes << " passes";
    EXPECT_GT(passes, 50000);
    EXPECT_NEAR(firstYawTurn, 300.8 - 360, 0.01);
    EXPECT_NEAR(firstPitchTurn, 49.9, 0.01);
}

// --- the active-window watch -------------------------------------------------------------------------

// Another client takes the focus for the length of one step, so the program has no active window. The
// viewer gets the focus back before any message is handled, so it never sees a deactivation.
template <class Step>
void WithFocusOnAnotherClient(Step step) {
    testsupport::OtherClient other;
    other.TakeFocus(other.MakeWindow(20, 20, 60, 40));
    EXPECT_EQ(platform::GetActiveWindow(), 0);
    step();
    XSetInputFocus(other.dpy(), static_cast<Window>(Viewer().Picture1.hWnd()), RevertToParent, CurrentTime);
    XSync(other.dpy(), False);
}

TEST_F(TourTest, TheWatchArmsOnTheFirstTickThatFindsAnActiveWindow) {
    Form1Window& viewer = Viewer();
    GLdeklarace::FirstActiveWindow = 0;
    viewer.View.TourCounter = 299;
    viewer.View.FieldOfView = 95;
    WithFocusOnAnotherClient([&] { viewer.Timer1_Timer(); });
    EXPECT_EQ(GLdeklarace::FirstActiveWindow, 0) << "no active window arms nothing";
    EXPECT_EQ(viewer.View.TourCounter, 300);
    EXPECT_EQ(viewer.View.FieldOfView, 94) << "the rest of the tick ran";
    Settle();

    viewer.Timer1_Timer();
    EXPECT_EQ(GLdeklarace::FirstActiveWindow, viewer.hWnd()) << "armed by the next tick";
    viewer.Timer1_Timer();
    EXPECT_EQ(viewer.View.TourCounter, 302);
}

// Armed on the viewer, a tick that finds no active window ends the program; armed on a window that is
// no longer the active one (the viewer is), so does a tick that finds the viewer.
TEST_F(TourTest, OnceArmedAnotherActiveWindowEndsTheProgramBeforeTheTour) {
    Form1Window& viewer = Viewer();
    for (const bool focusElsewhere : {true, false}) {
        SCOPED_TRACE(focusElsewhere ? "armed on the viewer, no active window" : "armed on another window");
        GLdeklarace::FirstActiveWindow = focusElsewhere ? viewer.hWnd() : viewer.Picture2.hWnd();
        const platform::HWND armed = GLdeklarace::FirstActiveWindow;
        viewer.View.TourCounter = 3499;
        viewer.View.Yaw = 5;
        const ViewState before = viewer.View;
        const int cursorCount = CursorCount();

        bool ended = false;
        const auto tick = [&] {
            EndRecorder recorder;
            try {
                viewer.Timer1_Timer();
            } catch (const ProgramEnded&) {
                ended = true;
            }
        };
        if (focusElsewhere) {
            WithFocusOnAnotherClient(tick);
        } else {
            tick();
        }
        Settle();
        EXPECT_TRUE(ended);
        EXPECT_EQ(viewer.View.TourCounter, 3500) << "counted, then ended before the tour and the wrap";
        EXPECT_EQ(viewer.View.Yaw, before.Yaw);
        EXPECT_EQ(viewer.View.Pitch, before.Pitch);
        EXPECT_EQ(GLdeklarace::FirstActiveWindow, armed) << "never disarmed";
        // Straight to the end: the wheel stays hooked and the cursor hidden.
        EXPECT_EQ(platform::GetWindowLongA(viewer.Picture1.hWnd(), platform::GWL_WNDPROC),
                  platform::AddressOf(&GLinicializace::WheelProc));
        EXPECT_EQ(CursorCount(), cursorCount);
    }
}

// --- Timer2 and the real timers ------------------------------------------------------------------------

TEST_F(TourTest, Timer2HidesBothNoticesStopsItselfAndLeavesTimer1Ticking) {
    Form1Window& viewer = Viewer();
    viewer.Foto_Orta_Mesaj.SetVisible(true);
    viewer.Foto_Dusuk_Mesaj.SetVisible(true);
    viewer.Timer2.SetEnabled(true);
    platform::SetFocus(viewer.hWnd());
    ASSERT_EQ(platform::GetFocus(), viewer.hWnd());
    viewer.View.TourCounter = 1000;

    viewer.Timer2_Timer();
    const bool timer1 = viewer.Timer1.Enabled();
    viewer.Timer1.SetEnabled(false);  // before the loop can run it

    EXPECT_FALSE(viewer.Foto_Orta_Mesaj.Visible());
    EXPECT_FALSE(viewer.Foto_Dusuk_Mesaj.Visible());
    EXPECT_FALSE(viewer.Timer2.Enabled());
    EXPECT_TRUE(timer1);
    EXPECT_EQ(viewer.View.TourCounter, 1000);
    EXPECT_EQ(platform::GetFocus(), viewer.Picture1.hWnd());
}

// Both timers as the window runs them, on the real clock: Timer1 on every system tick from the start,
// Timer2 once after five seconds. A key press restarts the tour, and the zoom then waits its 249 quiet
// ticks, about four seconds at 64 ticks a second. Also reports how often Timer1 really fires here.
TEST_F(TourTest, TheRealTimersRunTheTourAndTakeTheNoticeAwayOnce) {
    using Clock = std::chrono::steady_clock;
    Form1Window& viewer = Viewer();
    GLdeklarace::FirstActiveWindow = 0;
    viewer.Foto_Orta_Mesaj.SetVisible(true);
    viewer.Foto_Dusuk_Mesaj.SetVisible(true);
    viewer.Picture1.SetFocus();
    viewer.View.TourCounter = 1000;  // touring
    Settle();

    const auto tick = viewer.Timer1.OnTimer;
    const auto notice = viewer.Timer2.OnTimer;
    int ticks = 0, ticksWhenNoticeWent = -1, noticeFirings = 0, firstQuietTick = -1;
    std::int16_t counterAfterNotice = -1;
    Clock::duration noticeAfter{};
    Clock::time_point quietFrom{}, zoomFrom{};
    const Clock::time_point start = Clock::now();
    viewer.Timer1.OnTimer = [&] {
        ++ticks;
        tick();
        if (viewer.View.TourCounter == 1 && firstQuietTick < 0) {
            firstQuietTick = ticks;
            quietFrom = Clock::now();  // the key came before this tick
        }
        if (viewer.View.TourCounter == 250 && firstQuietTick > 0 && zoomFrom == Clock::time_point{})
            zoomFrom = Clock::now();
    };
    viewer.Timer2.OnTimer = [&] {
        ++noticeFirings;
        noticeAfter = Clock::now() - start;
        ticksWhenNoticeWent = ticks;
        const std::int16_t counter = viewer.View.TourCounter;
        notice();
        counterAfterNotice = viewer.View.TourCounter == counter ? counter : -1;
    };
    viewer.Timer1.SetEnabled(true);
    viewer.Timer2.SetEnabled(true);
    testsupport::OtherClient keyboard;
    platform::RunMessageLoop([&] { return ticks < 2 && Clock::now() - start < 30s; });
    XTestFakeKeyEvent(keyboard.dpy(), XKeysymToKeycode(keyboard.dpy(), XK_a), True, CurrentTime);
    XTestFakeKeyEvent(keyboard.dpy(), XKeysymToKeycode(keyboard.dpy(), XK_a), False, CurrentTime);
    XSync(keyboard.dpy(), False);
    // Until the zoom has begun, the notice has gone and Timer1 has ticked a few times more; the deadline
    // only catches a hang.
    constexpr int kTicksAfterNotice = 5;
    platform::RunMessageLoop([&] {
        const bool done = zoomFrom != Clock::time_point{} && noticeFirings > 0 &&
                          ticks >= ticksWhenNoticeWent + kTicksAfterNotice;
        return !done && Clock::now() - start < 30s;
    });
    const bool timer2StoppedItself = !viewer.Timer2.Enabled();
    const int ticksAtEnd = ticks;
    viewer.Timer1.SetEnabled(false);
    viewer.Timer2.SetEnabled(false);
    viewer.Timer1.OnTimer = tick;
    viewer.Timer2.OnTimer = notice;

    ASSERT_EQ(noticeFirings, 1);
    EXPECT_TRUE(timer2StoppedItself);
    EXPECT_GE(ticks, ticksWhenNoticeWent + kTicksAfterNotice) << "Timer1 went on ticking";
    EXPECT_GE(noticeAfter, 5000ms);
    EXPECT_FALSE(viewer.Foto_Orta_Mesaj.Visible());
    EXPECT_FALSE(viewer.Foto_Dusuk_Mesaj.Visible());
    EXPECT_NE(counterAfterNotice, -1) << "hiding the notice changed the tour";
    EXPECT_GT(ticksWhenNoticeWent, 0) << "Timer1 waited for Timer2";
    EXPECT_EQ(GLdeklarace::FirstActiveWindow, viewer.hWnd());

    ASSERT_GT(firstQuietTick, 0) << "the key did not restart the tour";
    ASSERT_NE(zoomFrom, Clock::time_point{}) << "the zoom never began";
    EXPECT_GE(zoomFrom - quietFrom, 3500ms) << "249 quiet ticks went by too fast";
    EXPECT_EQ(viewer.View.TourCounter, ticksAtEnd - firstQuietTick + 1) << "one count per tick";

    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::cout << "[ rate     ] Timer1 fired " << ticksAtEnd << " times in " << seconds << " s: "
              << ticksAtEnd / seconds << " ticks per second\n";
    RecordProperty("Timer1TicksPerSecond", static_cast<int>(ticksAtEnd / seconds));
}

}  // namespace
