#include "platform/cursor.h"

#include "platform/display.h"
#include "platform/windows.h"

namespace platform {
namespace {

// The display counter: the cursor shows while it is 0 or more.
int displayCount = 0;

bool Hidden() { return displayCount < 0; }

// Call under an error trap: the window may sit inside another client's window that went away.
void DefineFor(HWND hwnd) {
    if (Hidden())
        XDefineCursor(Dpy(), hwnd, InvisibleCursor());
    else
        XUndefineCursor(Dpy(), hwnd);
}

}  // namespace

int ShowCursor(BOOL show) {
    const bool wasHidden = Hidden();
    displayCount += show ? 1 : -1;
    if (DisplayOpen() && Hidden() != wasHidden) {
        ErrorTrap trap;  // one wait for all the windows
        for (HWND hwnd : OwnWindows()) DefineFor(hwnd);
    }
    return displayCount;
}

BOOL GetCursorPos(POINT* point) {
    if (!point || !DisplayOpen()) return FALSE;
    Window root, child;
    int rootX, rootY, winX, winY;
    unsigned mask;
    if (!XQueryPointer(Dpy(), Root(), &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return FALSE;
    point->x = rootX;
    point->y = rootY;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    if (!DisplayOpen()) return FALSE;
    // Synchronous, as callers expect: once it returns, every client sees the pointer at (x, y).
    ErrorTrap trap;
    XWarpPointer(Dpy(), None, Root(), 0, 0, 0, 0, x, y);
    return trap.Failed() ? FALSE : TRUE;
}

void ApplyCursor(HWND hwnd) {
    if (!DisplayOpen() || !Hidden()) return;
    ErrorTrap trap;
    DefineFor(hwnd);
}

}  // namespace platform
