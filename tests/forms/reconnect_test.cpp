// What the layer keeps for its connection goes with it: after CloseDisplay and OpenDisplay the new
// connection draws text and knows none of the old windows.
// Xlib often hands the new connection the address of the old one, so nothing may be told apart by it.
#include <string>

#include "forms/fixture.h"

namespace formstest {
namespace {

using platform::FontSpec;

class Reconnect : public FormsTest {
protected:
    void TearDown() override {
        FormsTest::TearDown();
        ASSERT_TRUE(platform::OpenDisplay()) << "the suites after this one find the runtime connected";
    }

    static void Reopen() {
        platform::CloseDisplay();
        ASSERT_FALSE(platform::DisplayOpen());
        ASSERT_TRUE(platform::OpenDisplay());
    }
};

TEST_F(Reconnect, TextDrawsOnEveryNewConnection) {
    testsupport::OtherClient other;
    const Window w = other.MakeWindow(0, 0, 200, 40);
    XSetWindowBackground(other.dpy(), w, WhitePixel(other.dpy(), DefaultScreen(other.dpy())));
    const auto hwnd = static_cast<platform::HWND>(w);
    const FontSpec font{"MS Sans Serif", 12.0f, false, false};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("connection " + std::to_string(round + 1));
        if (round > 0) {
            ASSERT_NO_FATAL_FAILURE(Reopen());
        }
        XClearWindow(other.dpy(), w);
        XSync(other.dpy(), False);
        ASSERT_EQ(DarkPixels(other.dpy(), hwnd, 0, 0, 200, 40), 0);
        EXPECT_DOUBLE_EQ(platform::ScreenDpi(), 96.0);
        const auto e = platform::MeasureText(font, "Çıkış");
        ASSERT_GT(e.width, 0);
        platform::DrawText(hwnd, font, 10, 10, 0x000000, "Çıkış");
        XSync(platform::Dpy(), False);
        EXPECT_GT(DarkPixels(other.dpy(), hwnd, 10, 10, e.width, e.height), 10) << "the glyphs are drawn";
    }
}

TEST_F(Reconnect, TheOldConnectionsWindowsAreForgotten) {
    const platform::HWND old = platform::CreateWindowX(0, 0, 0, 50, 50, nullptr, 0xFFFFFF);
    ASSERT_NE(old, 0);
    platform::ShowWindow(old, true);
    ASSERT_TRUE(platform::IsOwnWindow(old));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_FALSE(platform::IsOwnWindow(old));
    EXPECT_FALSE(platform::IsWindow(old)) << "the server destroyed it with its connection";
    // The server may give the new connection the same IDs; its window starts unshown all the same.
    const platform::HWND fresh = platform::CreateWindowX(0, 0, 0, 50, 50, nullptr, 0xFFFFFF);
    ASSERT_NE(fresh, 0);
    EXPECT_FALSE(platform::IsWindowVisible(fresh));
    platform::DestroyWindow(fresh);
}

}  // namespace
}  // namespace formstest
