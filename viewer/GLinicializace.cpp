// OpenGL set-up helpers of the viewer: pixel format, the fatal error box, the palette, and the wheel hook
// on the drawing surface.
#include "viewer/GLinicializace.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/gl.h"
#include "platform/windows.h"
#include "viewer/Form1.h"

namespace GLinicializace {

using namespace platform;

std::int32_t KeptWheelProc = 0;

namespace {

// The pixel format the viewer asks for: double-buffered RGBA with 24 colour and 24 depth bits.
// PFD_DRAW_TO_WINDOW is left out on purpose; the layer only offers formats that draw to the window anyway.
constexpr WORD kDescriptorVersion = 2;
constexpr DWORD kPixelFormatFlags = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL;  // 0x21
constexpr BYTE kColorBits = 24;
constexpr BYTE kDepthBits = 24;

constexpr WORD kPaletteVersion = 0x300;
// LOGPALETTE has room for this many entries; a format asking for more gets its first 256.
constexpr unsigned kPaletteCapacity = sizeof(LOGPALETTE::palPalEntry) / sizeof(PALETTEENTRY);

}  // namespace

void SetupPixelFormat(HDC hDC) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = kDescriptorVersion;
    pfd.dwFlags = kPixelFormatFlags;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = kColorBits;
    pfd.cDepthBits = kDepthBits;
    pfd.iLayerType = PFD_MAIN_PLANE;

    const int format = ChoosePixelFormat(hDC, &pfd);
    if (format == 0) FatalError("Could not retrieve pixel format!");
    SetPixelFormat(hDC, format, &pfd);
}

void FatalError(const std::string& text) {
    MsgBox("Fatal Error: " + text, vbCritical, "Fatal Error In " + App.Title);
    End();
}

void SetupPalette(HDC hDC) {
    PIXELFORMATDESCRIPTOR pfd{};
    DescribePixelFormat(hDC, GetPixelFormat(hDC), sizeof(PIXELFORMATDESCRIPTOR), &pfd);
    if ((pfd.dwFlags & PFD_NEED_PALETTE) == 0) return;

    // 2 to the power of the colour bits, cut to what the record holds.
    const unsigned count = pfd.cColorBits >= 8 ? kPaletteCapacity : 1u << pfd.cColorBits;
    LOGPALETTE palette{};
    palette.palVersion = kPaletteVersion;
    palette.palNumEntries = static_cast<WORD>(count);
    for (unsigned i = 0; i < count; ++i) {
        const BYTE level = static_cast<BYTE>(i);
        palette.palPalEntry[i] = PALETTEENTRY{level, level, level, 0};
    }

    const HPALETTE handle = CreatePalette(&palette);
    if (handle != 0) {
        SelectPalette(hDC, handle, FALSE);
        RealizePalette(hDC);
    }
}

void HookWheel(HWND window) {
    KeptWheelProc = SetWindowLongA(window, GWL_WNDPROC, AddressOf(&WheelProc));
}

void UnhookWheel(HWND window) {
    // With nothing kept (0) the layer leaves the window's procedure as it is.
    SetWindowLongA(window, GWL_WNDPROC, KeptWheelProc);
}

LRESULT WheelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEWHEEL) ResumeNext([&] { Form1().scroll_move(wParam); });
    LRESULT result = 0;
    ResumeNext([&] { result = CallWindowProcA(KeptWheelProc, window, message, wParam, lParam); });
    return result;
}

}  // namespace GLinicializace
