// The cursor: the display counter with the invisible cursor, and the pointer position.
#include "x11/layer_fixture.h"


#include "platform/cursor.h"

namespace x11test {
namespace {

class CursorTest : public LayerTest {
protected:
    // Both checks sync our connection first, so the cursor we just set has reached the server
    // before the other client compares it with the window's.
    bool ShowsInvisibleCursor(HWND hwnd) {
        XSync(platform::Dpy(), False);
        return XTestCompareCursorWithWindow(other_.dpy(), hwnd, platform::InvisibleCursor());
    }
    bool ShowsNormalCursor(HWND hwnd) {
        XSync(platform::Dpy(), False);
        // None asks whether the window has no cursor of its own, so it shows the normal inherited
        // one.
        return XTestCompareCursorWithWindow(other_.dpy(), hwnd, None);
    }
    testsupport::OtherClient other_;
};

TEST_F(CursorTest, TwoHidesNeedTwoShows) {
    HWND form = Make(0, 0, 0, 200, 200);
    HWND child = Make(form, 0, 0, 100, 100);
    EXPECT_TRUE(ShowsNormalCursor(form));

    // The display counter starts at 0, and the cursor shows while the counter is 0 or more; each
    // hide lowers it by one, so two hides give -1 and then -2.
    EXPECT_EQ(platform::ShowCursor(platform::FALSE), -1);
    EXPECT_EQ(platform::ShowCursor(platform::FALSE), -2);
    EXPECT_TRUE(ShowsInvisibleCursor(form));
    EXPECT_TRUE(ShowsInvisibleCursor(child));
    HWND late = Make(form, 100, 0, 50, 50);
    EXPECT_TRUE(ShowsInvisibleCursor(late)) << "a window made while hidden hides it too";

    EXPECT_EQ(platform::ShowCursor(platform::TRUE), -1);
    EXPECT_TRUE(ShowsInvisibleCursor(form)) << "one show after two hides is not enough";
    // -1 counts as a show, not a hide, so the counter goes from -1 up to 0 and the normal cursor
    // is back on every window.
    EXPECT_EQ(platform::ShowCursor(-1), 0) << "any non-zero value shows";
    EXPECT_TRUE(ShowsNormalCursor(form));
    EXPECT_TRUE(ShowsNormalCursor(child));
    EXPECT_TRUE(ShowsNormalCursor(late));

    EXPECT_EQ(platform::ShowCursor(platform::TRUE), 1) << "the counter also goes above 0";
    // Going back from 1 to 0 still shows the cursor, since only a negative count hides it.
    EXPECT_EQ(platform::ShowCursor(platform::FALSE), 0);
    EXPECT_TRUE(ShowsNormalCursor(form));
}

TEST_F(CursorTest, PositionIsSetAndReadInScreenPixels) {
    Display* dpy = platform::Dpy();
    const int width = DisplayWidth(dpy, DefaultScreen(dpy)), height = DisplayHeight(dpy, DefaultScreen(dpy));
    // The middle, both extreme corners and an arbitrary point; the far corner is width-1, height-1
    // because pixels count from 0.
    const platform::POINT points[] = {{width / 2, height / 2}, {0, 0}, {width - 1, height - 1}, {200, 150}};
    for (const platform::POINT& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_TRUE(platform::SetCursorPos(p.x, p.y));
        platform::POINT read{-1, -1};
        EXPECT_TRUE(platform::GetCursorPos(&read));
        EXPECT_EQ(read.x, p.x);
        EXPECT_EQ(read.y, p.y);
    }
    // Another client moving the pointer is seen too.
    XTestFakeMotionEvent(other_.dpy(), -1, 33, 44, CurrentTime);
    // Syncing the other connection makes sure the server has moved the pointer before we query it.
    XSync(other_.dpy(), False);
    platform::POINT read;
    EXPECT_TRUE(platform::GetCursorPos(&read));
    EXPECT_EQ(read.x, 33);
    EXPECT_EQ(read.y, 44);
    // A null output pointer is refused instead of being written through.
    EXPECT_FALSE(platform::GetCursorPos(nullptr));
}

}  // namespace
}  // namespace x11test
