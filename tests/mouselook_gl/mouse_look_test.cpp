// Mouse look on the shown viewer: the turn from the cursor's travel, the way back to the centre near an
// edge, the redraw and the fresh reading at the end of every step, and real pointer motion.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/forms.h"
#include "platform/gl.h"
#include "support/viewer/viewer_fixture.h"
#include "viewer/Fare.h"
#include "viewer/Form1.h"
#include "pointer.h"

namespace {

using mouselooktest::MovePointer;
using mouselooktest::PointerAt;
using mouselooktest::PutPointer;
using scenetest::Viewer;

// Somewhere away from every edge and from the centres of the window sizes used here.
constexpr platform::POINT kElsewhere{123, 234};

// The viewer's size in most of these tests: 800 x 600 where the screen has room for it, else the whole
// screen, so that every place the pointer goes lies on the screen. w and h are even.
struct WindowSize {
    int w, h;
    platform::POINT Centre() const { return {w / 2, h / 2}; }
};
WindowSize Usual() {
    return {std::min(800, platform::Screen.PixelWidth()) & ~1, std::min(600, platform::Screen.PixelHeight()) & ~1};
}

class MouseLook : public ::testing::Test {
protected:
    void SetUp() override {
        size_ = Usual();
        centre_ = size_.Centre();
        SizeWindow(size_.w, size_.h);
    }

    void TearDown() override {
        Viewer().View = scenetest::InitialView();
        Fare::CursorPoint = {};
    }

    // The viewer's client area becomes w x h pixels at the screen's top left corner. Motions still
    // waiting are handled first, and the view then starts as a freshly started viewer's does.
    void SizeWindow(int w, int h) {
        Form1Window& form = Viewer();
        form.Move(0, 0, static_cast<float>(w) * platform::Screen.TwipsPerPixelX(),
                  static_cast<float>(h) * platform::Screen.TwipsPerPixelY());
        scenetest::Settle();
        ASSERT_EQ(form.ScaleWidth(), static_cast<float>(w));
        ASSERT_EQ(form.ScaleHeight(), static_cast<float>(h));
        form.View = scenetest::InitialView();
        Fare::CursorPoint = {};
    }

    // Sets the sample that the next step works from and the one that the previous step left.
    static void Samples(platform::POINT last, platform::POINT now) {
        Viewer().View.LastCursorX = static_cast<float>(last.x);
        Viewer().View.LastCursorY = static_cast<float>(last.y);
        Fare::CursorPoint = now;
    }

    // One move, as Picture1's MouseMove event delivers it.
    static void Move() { Viewer().Picture1.MouseMove(0, 0, 0, 0); }

    static void ExpectCursorPoint(platform::POINT p) {
        EXPECT_EQ(Fare::CursorPoint.x, p.x);
        EXPECT_EQ(Fare::CursorPoint.y, p.y);
    }
    static void ExpectLast(platform::POINT p) {
        EXPECT_EQ(Viewer().View.LastCursorX, static_cast<float>(p.x));
        EXPECT_EQ(Viewer().View.LastCursorY, static_cast<float>(p.y));
    }
    static void ExpectPointer(platform::POINT p) {
        const platform::POINT at = PointerAt();
        EXPECT_EQ(at.x, p.x);
        EXPECT_EQ(at.y, p.y);
    }

    WindowSize size_{};
    platform::POINT centre_{};
};

TEST_F(MouseLook, FirstMoveRecentresThenTheViewFollowsOneMoveBehind) {
    Form1Window& form = Viewer();
    PutPointer(kElsewhere.x, kElsewhere.y);

    Move();  // CursorPoint is still (0, 0): nothing turns, x = 0 lies on the left edge
    EXPECT_EQ(form.View.Yaw, 0);
    EXPECT_EQ(form.View.Pitch, 0);
    ExpectPointer(centre_);
    ExpectCursorPoint(centre_);
    ExpectLast(centre_);

    const platform::POINT moved{centre_.x + 18, centre_.y - 4};
    PutPointer(moved.x, moved.y);
    Move();  // works from the centre read at the end of the first move
    EXPECT_EQ(form.View.Yaw, 0);
    EXPECT_EQ(form.View.Pitch, 0);
    ExpectCursorPoint(moved);
    ExpectLast(centre_);

    Move();  // 18 pixels right and 4 up
    EXPECT_EQ(form.View.Yaw, 2.25f);
    EXPECT_EQ(form.View.Pitch, -0.5f);
    ExpectLast(moved);
}

TEST_F(MouseLook, OnlyASampleWithinTheMarginOfAnEdgeRecentres) {
    struct Case {
        platform::POINT sample;
        bool recentres;
    };
    const int w = size_.w, h = size_.h, cx = centre_.x, cy = centre_.y;
    const std::vector<Case> cases = {
        {{4, cy}, true},          {{5, cy}, false},    {{w - 5, cy}, false},    {{w - 4, cy}, true},
        {{cx, 4}, true},          {{cx, 5}, false},    {{cx, h - 5}, false},    {{cx, h - 4}, true},
        {{-3, cy}, true},         {{0, 0}, true},      {{100, h - 4}, true},    {{4, 100}, true},
        {{w - 1, h - 1}, true},   {{5, 5}, false},     {{w - 5, h - 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sample " << c.sample.x << "," << c.sample.y);
        Viewer().View = scenetest::InitialView();
        Samples(c.sample, c.sample);  // no travel, so nothing turns
        PutPointer(kElsewhere.x, kElsewhere.y);
        Move();
        EXPECT_EQ(Viewer().View.Yaw, 0);
        EXPECT_EQ(Viewer().View.Pitch, 0);
        if (c.recentres) {
            // Both coordinates become the centre, whichever test fired.
            ExpectPointer(centre_);
            ExpectCursorPoint(centre_);
            ExpectLast(centre_);
        } else {
            ExpectPointer(kElsewhere);
            ExpectCursorPoint(kElsewhere);
            ExpectLast(c.sample);
        }
    }
}

TEST_F(MouseLook, ACornerTurnsFromTheSampleAsReadAndRecentresOnce) {
    Samples({10, 10}, {2, 2});
    PutPointer(kElsewhere.x, kElsewhere.y);
    Move();
    EXPECT_EQ(Viewer().View.Yaw, -1) << "the turn comes before the edge tests";
    EXPECT_EQ(Viewer().View.Pitch, -1);
    ExpectPointer(centre_);
    ExpectCursorPoint(centre_);
    ExpectLast(centre_);

    Move();  // measured from the centre: putting the cursor back turned nothing
    EXPECT_EQ(Viewer().View.Yaw, -1);
    EXPECT_EQ(Viewer().View.Pitch, -1);
}

TEST_F(MouseLook, TheCentreOfAnOddSizeGoesToTheEvenPixel) {
    struct Case {
        int w, h;
        platform::POINT centre;
    };
    // Even half sizes a and b, a little inside the usual size: 2a + 1 pixels have their centre at a,
    // 2a + 3 at a + 2 (a + 1.5 goes to the even pixel), 2a + 2 at a + 1.
    const int a = (size_.w / 2 - 2) & ~1, b = (size_.h / 2 - 2) & ~1;
    for (const Case c : {Case{2 * a + 1, 2 * b + 1, {a, b}}, Case{2 * a + 3, 2 * b + 3, {a + 2, b + 2}},
                         Case{2 * a + 2, 2 * b + 2, {a + 1, b + 1}}}) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        SizeWindow(c.w, c.h);
        PutPointer(kElsewhere.x, kElsewhere.y);
        Move();
        ExpectPointer(c.centre);
        ExpectCursorPoint(c.centre);
        ExpectLast(c.centre);
    }
}

TEST_F(MouseLook, TheEdgesFollowTheWindowsPresentSize) {
    const WindowSize smaller{size_.w - 160, size_.h - 120};
    SizeWindow(smaller.w, smaller.h);
    const platform::POINT sample{size_.w - 100, centre_.y};  // inside the usual window, beyond this one's edge
    Samples(sample, sample);
    PutPointer(kElsewhere.x, kElsewhere.y);
    Move();
    ExpectCursorPoint(smaller.Centre());
    ExpectPointer(smaller.Centre());
}

TEST_F(MouseLook, AMoveWithoutTravelStillRedrawsReadsTheCursorAndStopsTheTour) {
    Form1Window& form = Viewer();
    scenetest::UsePatternTexture();
    form.View.Yaw = 45;
    form.View.Pitch = -10;
    form.View.TourCounter = 77;
    Samples({300, 200}, {300, 200});
    // A flat colour that the pattern lacks, so the frame tells whether the step drew.
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    platform::SwapBuffers(form.Picture1.hDC());
    PutPointer(350, 250);

    Move();
    EXPECT_EQ(form.View.Yaw, 45);
    EXPECT_EQ(form.View.Pitch, -10);
    EXPECT_EQ(form.View.TourCounter, 0);
    ExpectCursorPoint({350, 250});
    ExpectLast({300, 200});

    const scenetest::Frame frame = scenetest::GrabSurface();
    ASSERT_EQ(frame.width, size_.w);
    int distance = 0;
    const auto cell = scenetest::NearestCell(frame.At(centre_.x, centre_.y), &distance);
    EXPECT_LT(distance, 30) << "the panorama, not the flat colour";
    const auto [s, t] = scenetest::ExpectedTexCoord(form.View, size_.w, size_.h, centre_.x, centre_.y);
    EXPECT_EQ(cell, std::make_pair(scenetest::PatternColumn(s), scenetest::PatternRow(t)));
}

TEST_F(MouseLook, EveryPictureBoxIgnoresThePositionItsEventReports) {
    Form1Window& form = Viewer();
    struct Box {
        const char* name;
        platform::PictureBox& box;
    };
    const Box boxes[] = {{"Picture1", form.Picture1},           {"Picture2", form.Picture2},
                         {"Foto_Orta_Mesaj", form.Foto_Orta_Mesaj}, {"Foto_Dusuk_Mesaj", form.Foto_Dusuk_Mesaj},
                         {"Foto_Kucuk", form.Foto_Kucuk},       {"Foto_Buyuk", form.Foto_Buyuk}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        form.View = scenetest::InitialView();
        form.View.TourCounter = 5;
        Samples({300, 200}, {340, 220});
        PutPointer(kElsewhere.x, kElsewhere.y);
        // A position on the very edge, with a button and shift held: none of it counts.
        b.box.MouseMove(1, 1, 2, 2);
        EXPECT_EQ(form.View.Yaw, 5);
        EXPECT_EQ(form.View.Pitch, 2.5f);
        EXPECT_EQ(form.View.TourCounter, 0);
        ExpectCursorPoint(kElsewhere);
        ExpectLast({340, 220});
    }
}

// No limit, and whole turns are given back only once an angle reaches 360 degrees either way.
TEST_F(MouseLook, AnglesTurnWithoutLimitAndStayWithinATurn) {
    struct Case {
        float yaw, pitch;
        platform::POINT last, now;
        float yawAfter, pitchAfter;
    };
    const Case cases[] = {
        {359, 89.5f, {300, 300}, {316, 316}, 1, 91.5f},
        {-359, -89.5f, {316, 316}, {300, 300}, -1, -91.5f},
        {358, 357.875f, {300, 300}, {316, 309}, 0, 359},
        {300, -300, {100, 100}, {700, 100}, 15, -300},
        {-359.875f, 0, {300, 300}, {299, 300}, -0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        Viewer().View.Yaw = c.yaw;
        Viewer().View.Pitch = c.pitch;
        Samples(c.last, c.now);
        PutPointer(kElsewhere.x, kElsewhere.y);
        Move();
        EXPECT_EQ(Viewer().View.Yaw, c.yawAfter);
        EXPECT_EQ(Viewer().View.Pitch, c.pitchAfter);
    }
}

// The whole road: the server sends the pointer's motion to the viewer, the message loop raises
// MouseMove, and the view turns and shows it.
TEST_F(MouseLook, RealPointerMotionOverTheViewerTurnsIt) {
    Form1Window& form = Viewer();
    scenetest::UsePatternTexture();
    form.View = scenetest::InitialView();
    form.View.TourCounter = 50;
    Fare::CursorPoint = {};

    MovePointer(300, 300);
    scenetest::Settle();  // the first move puts the cursor at the centre
    ExpectPointer(centre_);
    EXPECT_EQ(form.View.Yaw, 0);
    EXPECT_EQ(form.View.TourCounter, 0);

    MovePointer(centre_.x + 240, centre_.y);
    scenetest::Settle();
    EXPECT_EQ(form.View.Yaw, 0) << "the view follows one move behind";
    ExpectCursorPoint({centre_.x + 240, centre_.y});

    MovePointer(centre_.x + 250, centre_.y);
    scenetest::Settle();
    EXPECT_EQ(form.View.Yaw, 30) << "240 pixels to the right";
    EXPECT_EQ(form.View.Pitch, 0);

    // The pattern's columns are 45 degrees apart: 30 degrees bring the next column to the right into the
    // centre, beyond the border between the two at 22.5.
    const scenetest::Frame frame = scenetest::GrabSurface();
    ASSERT_EQ(frame.width, size_.w);
    EXPECT_EQ(scenetest::NearestCell(frame.At(centre_.x, centre_.y)), std::make_pair(7, 2));
}

}  // namespace
