// The connection to the X server: opened once, with its atoms and the X error trap.
#pragma once
#include "platform/xlib.h"

namespace platform {

// Opens the connection named by $DISPLAY. Returns false when there is none (the caller reports it and
// exits with status 1). Installs the error handlers: X errors never reach Xlib's default handler, and a
// lost connection ends the program at once, quietly, with exit status 0.
bool OpenDisplay();
// The same for a named display (":31"); nullptr means $DISPLAY. Calling it again while a connection is
// open keeps that connection and returns true.
bool OpenDisplay(const char* name);
// Closes the connection. Everything kept for it goes with it: the invisible cursor, and what the other
// modules registered with ForgetAtClose.
void CloseDisplay();
bool DisplayOpen();

// A module that keeps something for the open connection (fonts, GLX configurations, a graphics context,
// the screen's DPI, window records) registers a function that forgets it before it keeps something;
// registering the same function again changes nothing. CloseDisplay calls each function while the
// connection is still open, so it may free server resources; the next connection then starts afresh. (Xlib may hand the next connection the
// address of the last one, so a cache cannot tell connections apart by their Display pointer.)
void ForgetAtClose(void (*forget)());

Display* Dpy();
int ScreenNumber();
Window Root();
// The pixel value of an 0xRRGGBB colour on the screen's default visual, worked out from its channel masks:
// no round trip.
unsigned long ScreenPixel(unsigned long rgb);

// Atoms interned once at start-up.
struct AtomTable {
    Atom WM_PROTOCOLS;
    Atom WM_DELETE_WINDOW;
    Atom WM_STATE;
    Atom UTF8_STRING;
    Atom _NET_WM_NAME;
    Atom _NET_WM_ICON;
    Atom _NET_WM_PID;
    Atom _NET_WM_STATE;
    Atom _NET_WM_STATE_ABOVE;
    Atom _NET_WM_STATE_FULLSCREEN;
    Atom _NET_WM_STATE_SKIP_TASKBAR;
    Atom _NET_WM_STATE_HIDDEN;
    Atom _NET_SUPPORTED;
    Atom _NET_SUPPORTING_WM_CHECK;
    Atom _NET_ACTIVE_WINDOW;
    Atom _NET_FRAME_EXTENTS;
    Atom _MOTIF_WM_HINTS;
};
const AtomTable& Atoms();

// The invisible cursor, made once on first use.
Cursor InvisibleCursor();

// True when a window manager that speaks EWMH runs on the screen.
bool HaveWindowManager();

// Traps X errors around calls that may meet a window another client destroyed:
//     ErrorTrap trap;  XGetWindowAttributes(...);  if (trap.Failed()) ...
// The destructor syncs and releases the trap. Traps nest; an error goes to the innermost trap set before
// the failing request. Errors outside a trap are dropped silently.
class ErrorTrap {
public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Syncs with the server and tells whether any request since the trap was set failed.
    bool Failed();
    // The error code of the first failure (BadWindow, BadMatch, ...), 0 when none.
    int ErrorCode();

private:
    int depth_;   // this trap's place on the stack of traps that are set
};

}  // namespace platform
