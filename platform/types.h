// Windows-shaped types and constants used by the program and the layer.
// Handles and message arguments are 32-bit, as the program was written for a 32-bit system.
#pragma once
#include <cstdint>

namespace platform {

using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BYTE = std::uint8_t;

using HWND = std::int32_t;    // the X window ID
using HDC = std::int32_t;     // a device-context handle the layer gives out per window
using HGLRC = std::int32_t;   // a rendering-context handle
using HPALETTE = std::int32_t;
using WPARAM = std::int32_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;

// A window procedure. The value kept with SetWindowLongA is a 32-bit procedure handle (see AddressOf).
using WNDPROC = LRESULT (*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Opaque 32-bit handles the layer gives out: a table index in the low 24 bits under a tag in the
// high byte. The tags stay below 0x80, so a handle is positive and never 0.
constexpr std::int32_t MakeHandle(std::uint8_t tag, std::uint32_t index) {
    return static_cast<std::int32_t>((std::uint32_t{tag} << 24) | (index & 0x00FFFFFFu));
}
// The table index of a handle with the given tag, -1 when the handle carries another tag.
constexpr std::int32_t HandleIndex(std::uint8_t tag, std::int32_t handle) {
    const auto bits = static_cast<std::uint32_t>(handle);
    return (bits >> 24) == tag ? static_cast<std::int32_t>(bits & 0x00FFFFFFu) : -1;
}

// Messages.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;         // wParam SIZE_RESTORED, lParam width (low) and height (high)
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;          // wParam the character a key typed, as a Unicode code point
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;   // wParam MK_* flags, lParam client x (low) and y (high)
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_MOUSEWHEEL = 0x020A;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;

// WM_ACTIVATE wParam.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

// Key-state flags in the low word of mouse-message wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr int WHEEL_DELTA = 120;

// The low and high 16-bit words of a message argument, and one made of two words.
constexpr WORD LOWORD(std::int32_t v) { return static_cast<WORD>(static_cast<std::uint32_t>(v) & 0xFFFFu); }
constexpr WORD HIWORD(std::int32_t v) { return static_cast<WORD>(static_cast<std::uint32_t>(v) >> 16); }
constexpr std::int32_t MAKELONG(std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(high) << 16) |
                                     (static_cast<std::uint32_t>(low) & 0xFFFFu));
}

// Virtual-key codes.
constexpr int VK_TAB = 9;
constexpr int VK_RETURN = 13;
constexpr int VK_SHIFT = 16;
constexpr int VK_CONTROL = 17;
constexpr int VK_MENU = 18;
constexpr int VK_ESCAPE = 27;
constexpr int VK_SPACE = 32;
constexpr int VK_PRIOR = 33;
constexpr int VK_NEXT = 34;
constexpr int VK_END = 35;
constexpr int VK_HOME = 36;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
constexpr int VK_F1 = 112;  // F1..F12 are 112..123
constexpr int VK_LWIN = 91;
constexpr int VK_RWIN = 92;
constexpr int VK_APPS = 93;  // the Menu key
// Punctuation, named after the keys of the US layout.
constexpr int VK_OEM_1 = 186;       // ; :
constexpr int VK_OEM_PLUS = 187;    // = +
constexpr int VK_OEM_COMMA = 188;   // , <
constexpr int VK_OEM_MINUS = 189;   // - _
constexpr int VK_OEM_PERIOD = 190;  // . >
constexpr int VK_OEM_2 = 191;       // / ?
constexpr int VK_OEM_3 = 192;       // ` ~
constexpr int VK_OEM_4 = 219;       // [ {
constexpr int VK_OEM_5 = 220;       // \ |
constexpr int VK_OEM_6 = 221;       // ] }
constexpr int VK_OEM_7 = 222;       // ' "
constexpr int VK_OEM_102 = 226;     // the extra key beside the left Shift on 102-key keyboards

// The Shift argument of KeyDown and MouseMove events: the modifier keys held.
constexpr std::int16_t vbShiftMask = 1;
constexpr std::int16_t vbCtrlMask = 2;
constexpr std::int16_t vbAltMask = 4;

// The Button argument of MouseMove events: the mouse buttons held.
constexpr std::int16_t vbLeftButton = 1;
constexpr std::int16_t vbRightButton = 2;
constexpr std::int16_t vbMiddleButton = 4;

// SetWindowLongA indices.
constexpr int GWL_WNDPROC = -4;

// SetWindowPos.
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = -1;
constexpr HWND HWND_NOTOPMOST = -2;
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Pixel format descriptor, laid out as the 40-byte Windows record.
constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_STEREO = 0x00000002;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_DRAW_TO_BITMAP = 0x00000008;
constexpr DWORD PFD_SUPPORT_GDI = 0x00000010;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr DWORD PFD_GENERIC_FORMAT = 0x00000040;
constexpr DWORD PFD_NEED_PALETTE = 0x00000080;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_TYPE_COLORINDEX = 1;
constexpr BYTE PFD_MAIN_PLANE = 0;

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// A logical palette with room for 256 entries.
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
};

// Message-box styles.
constexpr int vbOKOnly = 0;
constexpr int vbCritical = 16;

}  // namespace platform
