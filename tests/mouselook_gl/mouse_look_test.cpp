// Mouse look on the shown viewer: the turn from the cursor's travel, the way back to the centre near an
// edge, the redraw and the fresh reading at the end of every step, and real pointer motion.
#include <GL/gl.h>
#include <gtest/gtest.h>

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

class MouseLook : public ::testing::Test {
protected:
    void SetUp() override { SizeWindow(800, 600); }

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
};

TEST_F(MouseLook, FirstMoveRecentresThenTheViewFollowsOneMoveBehind) {
    Form1Window& form = Viewer();
    PutPointer(kElsewhere.x, kElsewhere.y);

    Move();  // CursorPoint is still (0, 0): nothing turns, x = 0 lies on the left edge
    EXPECT_EQ(form.View.Yaw, 0);
    EXPECT_EQ(form.View.Pitch, 0);
    ExpectPointer({400, 300});
    ExpectCursorPoint({400, 300});
    ExpectLast({400, 300});

    PutPointer(418, 296);
    Move();  // works from the centre read at the end of the first move
    EXPECT_EQ(form.View.Yaw, 0);
    EXPECT_EQ(form.View.Pitch, 0);
    ExpectCursorPoint({418, 296});
    ExpectLast({400, 300});

    Move();  // 18 pixels right and 4 up
    EXPECT_EQ(form.View.Yaw, 2.25f);
    EXPECT_EQ(form.View.Pitch, -0.5f);
    ExpectLast({418, 296});
}

TEST_F(MouseLook, OnlyASampleWithinTheMarginOfAnEdgeRecentres) {
    struct Case {
        platform::POINT sample;
        bool recentres;
    };
    const std::vector<Case> cases = {
        {{4, 300}, true},   {{5, 300}, false}, {{795, 300}, false}, {{796, 300}, true},
        {{400, 4}, true},   {{400, 5}, false}, {{400, 595}, false}, {{400, 596}, true},
        {{-3, 300}, true},  {{0, 0}, true},    {{100, 596}, true},  {{4, 100}, true},
        {{799, 599}, true}, {{5, 5}, false},   {{795, 595}, false},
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
            ExpectPointer({400, 300});
            ExpectCursorPoint({400, 300});
            ExpectLast({400, 300});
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
    ExpectPointer({400, 300});
    ExpectCursorPoint({400, 300});
    ExpectLast({400, 300});

    Move();  // measured from the centre: putting the cursor back turned nothing
    EXPECT_EQ(Viewer().View.Yaw, -1);
    EXPECT_EQ(Viewer().View.Pitch, -1);
}

TEST_F(MouseLook, TheCentreOfAnOddSizeGoesToTheEvenPixel) {
    struct Case {
        int w, h;
        platform::POINT centre;
    };
    for (const Case c : {Case{801, 601, {400, 300}}, Case{803, 603, {402, 302}}, Case{802, 602, {401, 301}}}) {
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
    SizeWindow(640, 480);
    Samples({700, 300}, {700, 300});  // inside an 800-pixel window, beyond the right edge of this one
    PutPointer(kElsewhere.x, kElsewhere.y);
    Move();
    ExpectCursorPoint({320, 240});
    ExpectPointer({320, 240});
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
    ASSERT_EQ(frame.width, 800);
    int distance = 0;
    const auto cell = scenetest::NearestCell(frame.At(400, 300), &distance);
    EXPECT_LT(distance, 30) << "the panorama, not the flat colour";
    const auto [s, t] = scenetest::ExpectedTexCoord(form.View, 800, 600, 400, 300);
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

TEST_F(MouseLook, AnglesTurnWithoutLimitOrWrap) {
    struct Case {
        float yaw, pitch;
        platform::POINT last, now;
        float yawAfter, pitchAfter;
    };
    const Case cases[] = {
        {359, 89.5f, {300, 300}, {316, 316}, 361, 91.5f},
        {-359, -89.5f, {316, 316}, {300, 300}, -361, -91.5f},
        {720, 0, {100, 100}, {700, 100}, 795, 0},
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
    ExpectPointer({400, 300});
    EXPECT_EQ(form.View.Yaw, 0);
    EXPECT_EQ(form.View.TourCounter, 0);

    MovePointer(760, 300);
    scenetest::Settle();
    EXPECT_EQ(form.View.Yaw, 0) << "the view follows one move behind";
    ExpectCursorPoint({760, 300});

    MovePointer(770, 300);
    scenetest::Settle();
    EXPECT_EQ(form.View.Yaw, 45) << "360 pixels to the right";
    EXPECT_EQ(form.View.Pitch, 0);

    // The pattern's columns are 45 degrees apart: the centre now shows the next column to the right.
    const scenetest::Frame frame = scenetest::GrabSurface();
    ASSERT_EQ(frame.width, 800);
    EXPECT_EQ(scenetest::NearestCell(frame.At(400, 300)), std::make_pair(7, 2));
}

}  // namespace
