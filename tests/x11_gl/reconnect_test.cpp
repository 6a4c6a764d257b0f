// Device contexts, rendering contexts and pixel formats belong to the connection: after CloseDisplay
// and OpenDisplay the old ones are gone, and OpenGL draws on the new connection as on the first.
#include "x11/layer_fixture.h"

#include <GL/gl.h>

#include <string>

#include "platform/gl.h"

namespace x11test {
namespace {

using platform::HDC;
using platform::PIXELFORMATDESCRIPTOR;

// 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, which are 0x33, 0x66 and 0x99.
constexpr unsigned long kClearColour = 0x336699;  // glClearColor(0.2, 0.4, 0.6)

class GlReconnect : public LayerTest {
protected:
    // The context is released before LayerTest::TearDown, so no context stays current during the
    // fixture's teardown.
    void TearDown() override {
        platform::wglMakeCurrent(0, 0);
        LayerTest::TearDown();
    }

    // A window that OpenGL has cleared to kClearColour and swapped; its DC.
    HDC ClearedWindow() {
        const HWND hwnd = Make(0, 10, 10, 64, 48);
        platform::ShowWindow(hwnd, true);
        Settle();
        const HDC hdc = platform::GetDC(hwnd);
        PIXELFORMATDESCRIPTOR want{};
        want.nSize = sizeof(want);
        want.nVersion = 1;
        want.dwFlags = platform::PFD_DRAW_TO_WINDOW | platform::PFD_SUPPORT_OPENGL | platform::PFD_DOUBLEBUFFER;
        want.iPixelType = platform::PFD_TYPE_RGBA;
        want.cColorBits = 24;
        // Only the colour buffer is cleared and compared, so 16 depth bits are enough.
        want.cDepthBits = 16;
        EXPECT_TRUE(platform::SetPixelFormat(hdc, platform::ChoosePixelFormat(hdc, &want), &want));
        const platform::HGLRC context = platform::wglCreateContext(hdc);
        EXPECT_NE(context, 0);
        EXPECT_TRUE(platform::wglMakeCurrent(hdc, context));
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The cleared colour reaches the server's copy of the window only after the swap. glFinish
        // then waits for it before Shown reads.
        EXPECT_TRUE(platform::SwapBuffers(hdc));
        glFinish();
        return hdc;
    }

    // A failed XGetImage gives 0, which never equals kClearColour, so WaitFor keeps trying. The
    // mask keeps the low 24 bits of the centre pixel.
    static unsigned long Shown(Display* dpy, HWND hwnd) {
        XImage* image = XGetImage(dpy, static_cast<Window>(hwnd), 0, 0, 64, 48, AllPlanes, ZPixmap);
        if (!image) return 0;
        const unsigned long shown = XGetPixel(image, 32, 24) & 0xFFFFFF;
        XDestroyImage(image);
        return shown;
    }
};

TEST_F(GlReconnect, OpenGlDrawsOnANewConnectionAndTheOldContextsAreGone) {
    // The other client is made once before the loop and reads the window in both rounds.
    testsupport::OtherClient other;
    HDC previous = 0;
    // Round one runs on the first connection and round two after CloseDisplay and OpenDisplay.
    // previous carries round one's DC into round two.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("connection " + std::to_string(round + 1));
        if (round > 0) {
            platform::CloseDisplay();
            ASSERT_TRUE(platform::OpenDisplay());
            // After reconnecting, the old DC must map to no window and report format 0.
            EXPECT_EQ(platform::WindowFromDC(previous), 0) << "no DC of the old connection's window";
            EXPECT_EQ(platform::GetPixelFormat(previous), 0);
        }
        const HDC hdc = ClearedWindow();
        const HWND hwnd = platform::WindowFromDC(hdc);
        unsigned long shown = 0;
        EXPECT_TRUE(testsupport::WaitFor([&] { return (shown = Shown(other.dpy(), hwnd)) == kClearColour; }))
            << std::hex << shown;
        previous = hdc;
    }
}

}  // namespace
}  // namespace x11test
