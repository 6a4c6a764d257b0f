// Windows: creation, window procedures, the window-manager hints, and the user32-style calls.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform {

// How a top-level window is decorated.
enum class Border { None, FixedSingle };

// What the server paints where a window has drawn nothing yet: an 0xRRGGBB colour, or kNoBackground
// for a window whose whole area its owner draws (the server then leaves what was there).
constexpr long kNoBackground = -1;

// Creates an unmapped X window. parent 0 means a top-level window (a child of the root).
// Every window advertises WM_DELETE_WINDOW and starts with the given window procedure; a top-level
// window names the process (_NET_WM_PID) and the machine (WM_CLIENT_MACHINE) it belongs to.
HWND CreateWindowX(HWND parent, int x, int y, int width, int height, WNDPROC proc,
                   long background = kNoBackground);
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
// Moves and sizes a window; a change of size sends WM_SIZE at once, as on Windows. A size of 0 is kept
// as the window's size (GetClientRect reports it) while the X window itself stays 1 pixel wide or high.
void MoveWindow(HWND hwnd, int x, int y, int width, int height);
void ShowWindow(HWND hwnd, bool visible);        // map / unmap
// From now on the window's moves and sizes reach the server only while its top-level window is shown:
// made while it is hidden, they are sent just before it is mapped. GetClientRect and WM_SIZE follow them
// at once as ever. For OpenGL surfaces, whose size the renderer reads from the server: a frame drawn
// into a window that nobody can see yet then costs next to nothing.
void HoldGeometryWhileHidden(HWND hwnd);
bool IsWindowVisible(HWND hwnd);
void RaiseWindow(HWND hwnd);                      // to the top of its siblings
BOOL GetClientRect(HWND hwnd, RECT* rect);        // (0, 0, width, height) of any window; a frame's client
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// --- top-level window hints ----------------------------------------------------------------------
void SetWindowCaption(HWND hwnd, std::string_view utf8);   // WM_NAME and _NET_WM_NAME
std::string GetWindowCaption(HWND hwnd);
void SetWindowBorder(HWND hwnd, Border border, bool resizable);
void SetFullScreen(HWND hwnd, bool on);          // _NET_WM_STATE_FULLSCREEN, or screen geometry without a WM
void SetSkipTaskbar(HWND hwnd, bool skip);       // _NET_WM_STATE_SKIP_TASKBAR
// _NET_WM_ICON from rows top first, three bytes a pixel, red-green-blue.
void SetWindowIcon(HWND hwnd, int width, int height, const unsigned char* rgb);
void SetBackgroundColor(HWND hwnd, unsigned long rgb);     // 0xRRGGBB
void SetBackgroundNone(HWND hwnd);               // for windows OpenGL draws into

// --- other clients' windows, focus -------------------------------------------------------------
// XReparentWindow, also with other clients' windows; the child keeps its position. newParent 0 is the
// root. Returns the previous parent (the root window's ID for a top-level window), 0 on failure.
// Another client's window manager frame stands for the client window it holds; a child put into
// another client's window is override-redirect while it is there. The root's own ID is no host.
HWND SetParent(HWND child, HWND newParent);
// True while the XID names an existing window; the root's ID names the desktop, which is no window here.
BOOL IsWindow(HWND hwnd);
// The client window of any client whose caption is exactly the text, mapped or not; 0 when none.
// Windows here have no classes: className is not looked at. A null caption matches the first window.
HWND FindWindowA(const char* className, const char* caption);
HWND GetActiveWindow();
HWND GetFocus();
// Moves the input focus among this program's windows, only while the program is active.
HWND SetFocus(HWND hwnd);
// Called when a top-level window is shown: gives it the input focus once it is mapped.
void ActivateOnMap(HWND hwnd);

// --- for the message loop and the rest of the layer -----------------------------------------------
// The program's windows that exist now.
std::vector<HWND> OwnWindows();
// What the server reported about one of the program's windows. NoteWindowSize returns true when the
// size differs from the one last known (WM_SIZE is then due); serial is the event's request serial,
// which tells a report that a later MoveWindow of the program has already overtaken.
bool NoteWindowSize(HWND hwnd, int width, int height, unsigned long serial);
void NoteWindowMapped(HWND hwnd, bool mapped);
void NoteWindowExposed(HWND hwnd);
void NoteWindowParent(HWND hwnd, unsigned long parent);
void NoteWindowDestroyed(HWND hwnd);

}  // namespace platform
