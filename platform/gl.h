// Device contexts, pixel formats, GLX rendering contexts and palettes.
#pragma once
#include "platform/types.h"

namespace platform {

HDC GetDC(HWND hwnd);             // one 32-bit device context per window
HWND WindowFromDC(HDC hdc);

// 1-based index of the best GLX framebuffer configuration that can draw to the DC's window and
// matches the descriptor (double buffer, RGBA, colour and depth bits at least as asked);
// 0 when the display has no GLX or nothing matches.
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd);
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC hdc);
// Fills the descriptor for an index; returns the number of formats, 0 on failure.
int DescribePixelFormat(HDC hdc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd);

HGLRC wglCreateContext(HDC hdc);
BOOL wglMakeCurrent(HDC hdc, HGLRC context);
BOOL SwapBuffers(HDC hdc);

// Palettes: the layer keeps the objects; on a TrueColor display realising one changes nothing.
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC hdc);
// For tests: the entries of a palette the layer keeps (nullptr for an unknown handle).
const LOGPALETTE* PaletteEntries(HPALETTE palette);
HPALETTE SelectedPalette(HDC hdc);

}  // namespace platform
