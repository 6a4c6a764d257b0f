// Pixel formats, GLX contexts and palettes on the real Xvfb with Mesa.
#include "x11/layer_fixture.h"

#include <GL/gl.h>

#include <cstdio>
#include <tuple>
#include <vector>

#include "platform/gl.h"

namespace x11test {
namespace {

using platform::HDC;
using platform::PIXELFORMATDESCRIPTOR;

// The descriptor the viewer asks with.
PIXELFORMATDESCRIPTOR ViewerDescriptor() {
    // Value-initialising leaves stencil, alpha and accumulation bits at zero, so each test that
    // raises one field compares against a request that asks for none of the others.
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 2;
    pfd.dwFlags = 0x21;  // double buffer, OpenGL
    pfd.iPixelType = platform::PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    pfd.iLayerType = platform::PFD_MAIN_PLANE;
    return pfd;
}

// TearDown releases any current context before LayerTest::TearDown runs, so a test that stops
// after wglMakeCurrent does not leave its context current during the fixture's teardown.
class GlTest : public LayerTest {
protected:
    void TearDown() override {
        platform::wglMakeCurrent(0, 0);
        LayerTest::TearDown();
    }
};

TEST_F(GlTest, ViewerDescriptorGetsADoubleBufferedRgbaFormatThatFitsTheWindow) {
    HWND hwnd = Make(0, 0, 0, 64, 64);
    const HDC hdc = platform::GetDC(hwnd);
    // A second GetDC on the same window must return the same handle, because pixel format and
    // palette state are checked later through that one DC.
    EXPECT_EQ(platform::GetDC(hwnd), hdc) << "one DC per window";
    EXPECT_EQ(platform::WindowFromDC(hdc), hwnd);
    const PIXELFORMATDESCRIPTOR want = ViewerDescriptor();
    const int format = platform::ChoosePixelFormat(hdc, &want);
    ASSERT_GT(format, 0);

    PIXELFORMATDESCRIPTOR got{};
    const int count = platform::DescribePixelFormat(hdc, format, sizeof(got), &got);
    // DescribePixelFormat answers the number of formats rather than a flag, so a valid chosen
    // index lies in 1..count.
    EXPECT_GE(count, format);
    EXPECT_EQ(got.nSize, sizeof(PIXELFORMATDESCRIPTOR));
    EXPECT_TRUE(got.dwFlags & platform::PFD_DOUBLEBUFFER);
    EXPECT_TRUE(got.dwFlags & platform::PFD_SUPPORT_OPENGL);
    EXPECT_TRUE(got.dwFlags & platform::PFD_DRAW_TO_WINDOW);
    EXPECT_FALSE(got.dwFlags & platform::PFD_NEED_PALETTE) << "TrueColor";
    EXPECT_EQ(got.iPixelType, platform::PFD_TYPE_RGBA);
    EXPECT_GE(got.cColorBits, 24);
    EXPECT_GE(got.cDepthBits, 24);
    // Colour bits count red, green and blue only, so 8 + 8 + 8 must equal 24 with any alpha left
    // out.
    EXPECT_EQ(got.cRedBits + got.cGreenBits + got.cBlueBits, got.cColorBits);
    // Indices are 1-based, so 0 and count + 1 both fall outside and give 0. A null descriptor of
    // size 0 still answers the count.
    EXPECT_EQ(platform::DescribePixelFormat(hdc, 0, sizeof(got), &got), 0);
    EXPECT_EQ(platform::DescribePixelFormat(hdc, count + 1, sizeof(got), &got), 0);
    EXPECT_EQ(platform::DescribePixelFormat(hdc, 1, 0, nullptr), count);

    // A fresh DC reports format 0 until SetPixelFormat succeeds on it.
    EXPECT_EQ(platform::GetPixelFormat(hdc), 0);
    EXPECT_TRUE(platform::SetPixelFormat(hdc, format, &want));
    EXPECT_EQ(platform::GetPixelFormat(hdc), format);
    EXPECT_TRUE(platform::SetPixelFormat(hdc, format, &want)) << "the same format again is fine";
    // This picks an index sure to differ from the set one: format 1 gives 2, any other format
    // gives 1.
    EXPECT_FALSE(platform::SetPixelFormat(hdc, format == 1 ? 2 : 1, &want)) << "a window keeps its format";
}

TEST_F(GlTest, EachRequestGetsAFormatThatMeetsItOnTheWindowsOwnVisual) {
    HWND hwnd = Make(0, 0, 0, 64, 64);
    const HDC hdc = platform::GetDC(hwnd);
    Display* dpy = platform::Dpy();
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(dpy, static_cast<Window>(hwnd), &attrs));
    const int windowVisual = static_cast<int>(XVisualIDFromVisual(attrs.visual));
    int count = 0;
    // The list is released with XFree at the end of the test.
    GLXFBConfig* configs = glXGetFBConfigs(dpy, platform::ScreenNumber(), &count);
    ASSERT_NE(configs, nullptr);
    // Format f is read as configs[f - 1]. The test expects format numbers to index this list from
    // 1. A failed query leaves the value at 0.
    auto attrib = [&](int format, int attribute) {
        int value = 0;
        glXGetFBConfigAttrib(dpy, configs[format - 1], attribute, &value);
        return value;
    };
    // This records whether the window's visual offers any single-buffered config. Only then is the
    // single-buffer ask held to getting one.
    bool singleOnWindowVisual = false;
    for (int f = 1; f <= count; ++f)
        singleOnWindowVisual |= attrib(f, GLX_VISUAL_ID) == windowVisual && !attrib(f, GLX_DOUBLEBUFFER);

    struct Ask {
        const char* what;
        PIXELFORMATDESCRIPTOR pfd;
    };
    std::vector<Ask> asks = {{"viewer", ViewerDescriptor()}};
    // Each tuple changes one byte field of the viewer descriptor through a member pointer: stencil
    // to 8, alpha to 8, and depth down to 16.
    for (auto [what, field, value] : {std::tuple{"stencil", &PIXELFORMATDESCRIPTOR::cStencilBits, 8},
                                      std::tuple{"alpha", &PIXELFORMATDESCRIPTOR::cAlphaBits, 8},
                                      std::tuple{"shallow depth", &PIXELFORMATDESCRIPTOR::cDepthBits, 16}}) {
        asks.push_back({what, ViewerDescriptor()});
        asks.back().pfd.*field = static_cast<platform::BYTE>(value);
    }
    asks.push_back({"single buffer", ViewerDescriptor()});
    // Replacing dwFlags keeps only OpenGL support and drops the double-buffer request.
    asks.back().pfd.dwFlags = platform::PFD_SUPPORT_OPENGL;

    for (const Ask& ask : asks) {
        SCOPED_TRACE(ask.what);
        const int format = platform::ChoosePixelFormat(hdc, &ask.pfd);
        ASSERT_GT(format, 0);
        // Whatever the ask, the chosen format's config must carry the window's own visual ID.
        EXPECT_EQ(attrib(format, GLX_VISUAL_ID), windowVisual);
        PIXELFORMATDESCRIPTOR got{};
        ASSERT_GT(platform::DescribePixelFormat(hdc, format, sizeof(got), &got), 0);
        // These checks only require at least what was asked, so a 16-bit depth ask is met by a
        // 24-bit format.
        EXPECT_GE(got.cColorBits, ask.pfd.cColorBits);
        EXPECT_GE(got.cDepthBits, ask.pfd.cDepthBits);
        EXPECT_GE(got.cStencilBits, ask.pfd.cStencilBits);
        EXPECT_GE(got.cAlphaBits, ask.pfd.cAlphaBits);
        // Double buffering is required when asked. When it is not asked, single buffering is
        // required only if singleOnWindowVisual found such a config.
        if (ask.pfd.dwFlags & platform::PFD_DOUBLEBUFFER) {
            EXPECT_TRUE(got.dwFlags & platform::PFD_DOUBLEBUFFER);
        } else if (singleOnWindowVisual) {
            EXPECT_FALSE(got.dwFlags & platform::PFD_DOUBLEBUFFER) << "no unasked double buffer when avoidable";
        }
    }
    XFree(configs);
}

TEST_F(GlTest, RequestsNothingCanMeetGiveZero) {
    HWND hwnd = Make(0, 0, 0, 64, 64);
    const HDC hdc = platform::GetDC(hwnd);
    PIXELFORMATDESCRIPTOR deep = ViewerDescriptor();
    // The test expects no config to offer 255 depth bits or 255 accumulation bits.
    // ChoosePixelFormat must then answer 0 rather than a nearest match.
    deep.cDepthBits = 255;
    EXPECT_EQ(platform::ChoosePixelFormat(hdc, &deep), 0);
    PIXELFORMATDESCRIPTOR accum = ViewerDescriptor();
    accum.cAccumBits = 255;
    EXPECT_EQ(platform::ChoosePixelFormat(hdc, &accum), 0);
    EXPECT_EQ(platform::ChoosePixelFormat(0, &deep), 0) << "no DC";
    EXPECT_EQ(platform::GetDC(0x1FFFFFF0), 0) << "not our window";
}

TEST_F(GlTest, ContextClearsTheWindowToAColour) {
    HWND hwnd = Make(0, 10, 10, 64, 48);
    platform::SetBackgroundNone(hwnd);
    platform::ShowWindow(hwnd, true);
    Settle();
    const HDC hdc = platform::GetDC(hwnd);
    const PIXELFORMATDESCRIPTOR want = ViewerDescriptor();
    // Creating a context needs a format on the DC first, so before SetPixelFormat the answer is 0.
    EXPECT_EQ(platform::wglCreateContext(hdc), 0) << "no pixel format yet";
    ASSERT_TRUE(platform::SetPixelFormat(hdc, platform::ChoosePixelFormat(hdc, &want), &want));
    const platform::HGLRC context = platform::wglCreateContext(hdc);
    ASSERT_NE(context, 0);
    ASSERT_TRUE(platform::wglMakeCurrent(hdc, context));

    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Window coordinates (10, 10) count from the bottom-left. The expected bytes are 0.2, 0.4 and
    // 0.6 times 255, which give 51, 102 and 153, with 1 of slack for rounding.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(pixel[0], 51, 1);
    EXPECT_NEAR(pixel[1], 102, 1);
    EXPECT_NEAR(pixel[2], 153, 1);

    // After the swap the server's copy of the window shows it.
    EXPECT_TRUE(platform::SwapBuffers(hdc));
    // glFinish waits until the swap's GL work is done before another connection reads the window.
    glFinish();
    testsupport::OtherClient other;
    XImage* image = nullptr;
    unsigned long shown = 0;
    // WaitFor retries until the centre pixel (32, 24) of the 64x48 window reads 0x336699, which is
    // 51, 102 and 153 packed. The mask drops bits above 24.
    EXPECT_TRUE(testsupport::WaitFor([&] {
        image = XGetImage(other.dpy(), hwnd, 0, 0, 64, 48, AllPlanes, ZPixmap);
        if (!image) return false;
        shown = XGetPixel(image, 32, 24) & 0xFFFFFF;
        XDestroyImage(image);
        return shown == 0x336699UL;
    })) << std::hex << shown;

    EXPECT_TRUE(platform::wglMakeCurrent(0, 0));
    glClear(GL_COLOR_BUFFER_BIT);  // no current context: nothing happens
    // context + 1 was never created, so making it current must fail.
    EXPECT_FALSE(platform::wglMakeCurrent(hdc, context + 1)) << "no such context";
}

TEST_F(GlTest, PalettesAreKeptAndRealisingOnTrueColorChangesNothing) {
    HWND hwnd = Make(0, 0, 0, 64, 64);
    const HDC hdc = platform::GetDC(hwnd);
    static platform::LOGPALETTE logical{};
    logical.palVersion = 0x300;
    logical.palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<platform::BYTE>(i);
        // Each entry is a grey of level i, so entry 200 has green 200, as checked below.
        logical.palPalEntry[i] = {v, v, v, 0};
    }
    const platform::HPALETTE palette = platform::CreatePalette(&logical);
    ASSERT_NE(palette, 0);
    const platform::LOGPALETTE* kept = platform::PaletteEntries(palette);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->palVersion, 0x300);
    EXPECT_EQ(kept->palNumEntries, 256);
    EXPECT_EQ(kept->palPalEntry[200].peGreen, 200);

    // SelectPalette answers the palette selected before, which is 0 the first time.
    EXPECT_EQ(platform::SelectPalette(hdc, palette, platform::FALSE), 0) << "nothing was selected before";
    EXPECT_EQ(platform::SelectedPalette(hdc), palette);
    // On TrueColor, realising maps no entries, so it answers 0.
    EXPECT_EQ(platform::RealizePalette(hdc), 0u);
    // An unknown handle gives 0 and leaves the earlier selection in place.
    EXPECT_EQ(platform::SelectPalette(hdc, palette + 7, platform::FALSE), 0) << "unknown palette";
    EXPECT_EQ(platform::SelectedPalette(hdc), palette);
    EXPECT_EQ(platform::PaletteEntries(palette + 7), nullptr);
}

// What the helper process reports on a display of its own.
std::string HelperReport(const std::string& display) {
    // This reruns this test binary with TAVIRMO_X11_HELPER set and DISPLAY pointing at the given
    // server, so the helper's report comes from a process of its own. It must exit with 0 within
    // 20 seconds.
    testsupport::Child child(SelfPath(), HelperArgs(), {{"TAVIRMO_X11_HELPER", "gl"}, {"DISPLAY", display}});
    EXPECT_EQ(child.Wait(20000ms), 0) << child.Stderr();
    const std::string out = child.Stderr();
    const auto at = out.find("format ");
    // This keeps only the "format ..." line, up to its newline or the end. If there is no such
    // line, the whole stderr comes back so a failed comparison shows it.
    return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
}

TEST(GlDisplays, WithoutGlxThereIsNoPixelFormatAndNoContext) {
    // Xvfb's "-extension GLX" starts the server with GLX turned off, so all four numbers must be
    // 0.
    testsupport::PrivateXvfb withoutGlx({"-extension", "GLX"});
    ASSERT_TRUE(withoutGlx.Running());
    EXPECT_EQ(HelperReport(withoutGlx.DisplayName()), "format 0 count 0 set 0 context 0");

    testsupport::PrivateXvfb withGlx;
    ASSERT_TRUE(withGlx.Running());
    int format = 0, count = 0, set = 0, context = 0;
    const std::string report = HelperReport(withGlx.DisplayName());
    // All four numbers must parse, or the raw report is printed.
    ASSERT_EQ(std::sscanf(report.c_str(), "format %d count %d set %d context %d", &format, &count, &set, &context), 4)
        << report;
    EXPECT_GT(format, 0);
    EXPECT_GE(count, format);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(context, 1);
}

}  // namespace
}  // namespace x11test
