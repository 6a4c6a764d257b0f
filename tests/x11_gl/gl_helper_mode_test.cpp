// The helper side of GL tests that need a display of their own (see x11/layer_fixture.h).
#include <cstdio>
#include <cstdlib>

#include "platform/gl.h"
#include "x11/layer_fixture.h"

namespace x11test {
namespace {

constexpr int kNoDisplay = 3;

// Prints what ChoosePixelFormat, DescribePixelFormat and wglCreateContext give on this display.
int RunHelper() {
    if (!platform::OpenDisplay()) return kNoDisplay;
    HWND hwnd = platform::CreateWindowX(0, 0, 0, 64, 64, Recorder);
    const platform::HDC hdc = platform::GetDC(hwnd);
    platform::PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 2;
    pfd.dwFlags = platform::PFD_DOUBLEBUFFER | platform::PFD_SUPPORT_OPENGL;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    const int format = platform::ChoosePixelFormat(hdc, &pfd);
    platform::PIXELFORMATDESCRIPTOR described{};
    const int count = platform::DescribePixelFormat(hdc, 1, sizeof(described), &described);
    const bool set = platform::SetPixelFormat(hdc, format, &pfd);
    const int context = platform::wglCreateContext(hdc);
    std::fprintf(stderr, "format %d count %d set %d context %d\n", format, count, set ? 1 : 0, context != 0);
    return 0;
}

TEST(HelperMode, DISABLED_Run) {
    if (!std::getenv("TAVIRMO_X11_HELPER")) GTEST_SKIP() << "only runs as a helper process";
    std::fflush(stdout);
    std::_Exit(RunHelper());
}

}  // namespace
}  // namespace x11test
