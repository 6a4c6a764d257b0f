// Windows: creation, window procedures, the window-manager hints, and the user32-style calls.
#pragma once
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

// How a top-level window is decorated.
enum class Border { None, FixedSingle };

// Creates an unmapped X window. parent 0 means a top-level window (a child of the root).
// Every window advertises WM_DELETE_WINDOW and starts with the given window procedure.
HWND CreateWindowX(HWND parent, int x, int y, int width, int height, WNDPROC proc);
void DestroyWindow(HWND hwnd);

// True while hwnd is a window this program created and has not destroyed.
bool IsOwnWindow(HWND hwnd);
// The program's own top-level window that contains hwnd (hwnd itself for a top-level window), or 0.
HWND OwnTopLevel(HWND hwnd);

// --- window procedures ---------------------------------------------------------------------------
// The 32-bit procedure value for a procedure: a table index with a tag in the high bits, never a pointer.
LONG AddressOf(WNDPROC proc);
// SetWindowLongA(hwnd, GWL_WNDPROC, value): installs the procedure value and returns the previous one;
// 0 for an unknown window, another index or an unknown procedure value (nothing changes then).
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
LONG GetWindowLongA(HWND hwnd, int index);
// Calls the procedure that the value names; 0 when the value names none.
LRESULT CallWindowProcA(LONG proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Sends a message to a window of this program through its current procedure, at once.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// --- geometry, visibility, stacking ------------------------------------------------------------
void MoveWindow(HWND hwnd, int x, int y, int width, int height);
void ShowWindow(HWND hwnd, bool visible);        // map / unmap
bool IsWindowVisible(HWND hwnd);
void RaiseWindow(HWND hwnd);                      // to the top of its siblings
BOOL GetClientRect(HWND hwnd, RECT* rect);        // (0, 0, width, height) of any window
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// --- top-level window hints ----------------------------------------------------------------------
void SetWindowCaption(HWND hwnd, std::string_view utf8);   // WM_NAME and _NET_WM_NAME
std::string GetWindowCaption(HWND hwnd);
void SetWindowBorder(HWND hwnd, Border border, bool resizable);
void SetFullScreen(HWND hwnd, bool on);          // _NET_WM_STATE_FULLSCREEN, or screen geometry without a WM
void SetSkipTaskbar(HWND hwnd, bool skip);       // _NET_WM_STATE_SKIP_TASKBAR
void SetWindowIcon(HWND hwnd, int width, int height, const unsigned char* rgb);  // _NET_WM_ICON
void SetBackgroundColor(HWND hwnd, unsigned long rgb);     // 0xRRGGBB
void SetBackgroundNone(HWND hwnd);               // for windows OpenGL draws into

// --- other clients' windows, focus -------------------------------------------------------------
HWND SetParent(HWND child, HWND newParent);      // returns the previous parent, 0 on failure
BOOL IsWindow(HWND hwnd);
HWND FindWindowA(const char* className, const char* caption);
HWND GetActiveWindow();
HWND GetFocus();
// Moves the input focus among this program's windows, only while the program is active.
HWND SetFocus(HWND hwnd);
// Called when a top-level window is shown: gives it the input focus once it is mapped.
void ActivateOnMap(HWND hwnd);

}  // namespace platform
