// Device contexts, pixel formats, GLX rendering contexts and palettes.
#pragma once
#include "platform/types.h"

namespace platform {

HDC GetDC(HWND hwnd);             // one 32-bit device context per window of the program, 0 for others
HWND WindowFromDC(HDC hdc);

// 1-based index of the best GLX framebuffer configuration that can draw to the DC's window and
// matches the descriptor (double buffer, RGBA, colour and depth bits at least as asked);
// 0 when the display has no GLX or nothing matches.
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd);
// Sets the format once; setting another one later, or one the window cannot show, fails.
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC hdc);
// Fills the descriptor for an index; returns the number of formats, 0 on failure.
int DescribePixelFormat(HDC hdc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd);

// A GLX context on the DC's pixel format (0 without one, or on failure). wglMakeCurrent(0, 0) releases
// the current context.
HGLRC wglCreateContext(HDC hdc);
BOOL wglMakeCurrent(HDC hdc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);
BOOL SwapBuffers(HDC hdc);

// Palettes: the layer keeps the objects; on a TrueColor display realising one changes nothing.
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
// Returns the number of entries put into the window's colormap: 0 on a TrueColor display.
UINT RealizePalette(HDC hdc);
// For tests: the entries of a palette the layer keeps (nullptr for an unknown handle).
const LOGPALETTE* PaletteEntries(HPALETTE palette);
HPALETTE SelectedPalette(HDC hdc);

}  // namespace platform
