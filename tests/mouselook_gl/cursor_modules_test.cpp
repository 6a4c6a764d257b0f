// The cursor modules against the real pointer of the X server: reading into CursorPoint, placing the
// cursor, the single coordinates, and hiding and revealing.
#include <gtest/gtest.h>

#include "platform/cursor.h"
#include "platform/display.h"
#include "platform/forms.h"
#include "pointer.h"
#include "support/viewer/viewer_fixture.h"
#include "support/xserver.h"
#include "viewer/Fare.h"
#include "viewer/FareGosterGizle.h"
#include "viewer/FareOgren.h"

namespace {

using mouselooktest::PointerAt;
using mouselooktest::PutPointer;

class CursorModules : public ::testing::Test {
protected:
    void SetUp() override {
        scenetest::Viewer();  // the connection, and a window of the program to look at the cursor on
        saved_ = Fare::CursorPoint;
        corner_ = {platform::Screen.PixelWidth() - 1, platform::Screen.PixelHeight() - 1};
    }
    void TearDown() override { Fare::CursorPoint = saved_; }

    platform::POINT corner_{};  // the screen's last pixel

private:
    platform::POINT saved_;
};

TEST_F(CursorModules, ReadCursorFillsCursorPointWithTheScreenPosition) {
    Fare::CursorPoint = {7, 9};
    PutPointer(corner_.x, corner_.y);
    Fare::ReadCursor();
    EXPECT_EQ(Fare::CursorPoint.x, corner_.x);
    EXPECT_EQ(Fare::CursorPoint.y, corner_.y);

    PutPointer(0, 1);
    Fare::ReadCursor();
    EXPECT_EQ(Fare::CursorPoint.x, 0);
    EXPECT_EQ(Fare::CursorPoint.y, 1);
}

TEST_F(CursorModules, CursorXAndYReadTheirOwnPointAndLeaveCursorPointAlone) {
    Fare::CursorPoint = {11, 22};
    PutPointer(corner_.x, corner_.y);
    EXPECT_EQ(FareÖğren::CursorX(), corner_.x);
    EXPECT_EQ(FareÖğren::CursorY(), corner_.y);
    // Each asks the server again: a move between the two questions shows in the second answer.
    PutPointer(300, 200);
    EXPECT_EQ(FareÖğren::CursorY(), 200);
    EXPECT_EQ(FareÖğren::CursorX(), 300);
    EXPECT_EQ(Fare::CursorPoint.x, 11);
    EXPECT_EQ(Fare::CursorPoint.y, 22);
}

TEST_F(CursorModules, PlaceCursorMovesThePointerButNotCursorPoint) {
    Fare::CursorPoint = {11, 22};
    PutPointer(corner_.x, corner_.y);
    const std::int32_t x = 200, y = 150;
    Fare::PlaceCursor(x, y);
    const platform::POINT at = PointerAt();
    EXPECT_EQ(at.x, 200);
    EXPECT_EQ(at.y, 150);
    EXPECT_EQ(Fare::CursorPoint.x, 11);
    EXPECT_EQ(Fare::CursorPoint.y, 22);

    Fare::ReadCursor();
    EXPECT_EQ(Fare::CursorPoint.x, 200);
    EXPECT_EQ(Fare::CursorPoint.y, 150);
}

// The display counter as it stands, without moving it in the end.
int DisplayCounter() {
    platform::ShowCursor(platform::FALSE);
    return platform::ShowCursor(platform::TRUE);
}

bool ViewerShowsInvisibleCursor() {
    XSync(platform::Dpy(), False);
    testsupport::OtherClient other;
    return XTestCompareCursorWithWindow(other.dpy(), static_cast<Window>(scenetest::Viewer().Picture1.hWnd()),
                                        platform::InvisibleCursor());
}

TEST_F(CursorModules, HideAndRevealMoveTheCounterOneStepEach) {
    const int start = DisplayCounter();
    ASSERT_EQ(start, -1) << "the viewer hid the cursor once when it loaded";
    ASSERT_TRUE(ViewerShowsInvisibleCursor());

    FareGösterGizle::RevealCursor();  // -1 raises the counter just as TRUE does
    EXPECT_EQ(DisplayCounter(), 0);
    EXPECT_FALSE(ViewerShowsInvisibleCursor());

    FareGösterGizle::HideCursor();
    FareGösterGizle::HideCursor();
    EXPECT_EQ(DisplayCounter(), -2);
    FareGösterGizle::RevealCursor();
    EXPECT_EQ(DisplayCounter(), -1) << "two hides need two reveals";
    EXPECT_TRUE(ViewerShowsInvisibleCursor());

    FareGösterGizle::RevealCursor();
    FareGösterGizle::HideCursor();
    EXPECT_EQ(DisplayCounter(), start) << "one hide and one reveal balance";
}

}  // namespace
