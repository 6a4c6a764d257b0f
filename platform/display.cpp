#include "platform/display.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/cleanup.h"
#include "platform/colour.h"

namespace platform {
namespace {

// Everything that belongs to the connection.
struct DisplayState {
    Display* dpy = nullptr;
    int screen = 0;
    Window root = 0;
    AtomTable atoms{};
    Cursor invisibleCursor = 0;
    // The error traps that are set, outermost first: each keeps the first error of a request made
    // after it was set.
    struct Trap {
        unsigned long firstSerial = 0;
        int code = 0;
    };
    std::vector<Trap> traps;
};

DisplayState state;

// What the other modules forget when the connection closes. Kept across connections: each registers once.
std::vector<void (*)()>& ForgetFunctions() {
    static std::vector<void (*)()> functions;
    return functions;
}

// Every X error of every connection in the process comes here. Errors of our connection inside a trap
// are recorded; all others are dropped, so none reaches Xlib's default handler, which would exit.
int OnXError(Display* dpy, XErrorEvent* error) {
    if (dpy != state.dpy) return 0;
    for (auto trap = state.traps.rbegin(); trap != state.traps.rend(); ++trap) {
        if (error->serial < trap->firstSerial) continue;
        if (trap->code == 0) trap->code = error->error_code;
        break;
    }
    return 0;
}

// The connection is gone: the program ends at once and quietly, as if it had finished, leaving no
// scratch file behind.
int OnXIOError(Display*) {
    RemoveListedNames();
    _exit(0);
}

void InternAtoms(Display* dpy, AtomTable& atoms) {
    struct Entry {
        const char* name;
        Atom AtomTable::*field;
    };
    static constexpr Entry kAtoms[] = {
        {"WM_PROTOCOLS", &AtomTable::WM_PROTOCOLS},
        {"WM_DELETE_WINDOW", &AtomTable::WM_DELETE_WINDOW},
        {"WM_STATE", &AtomTable::WM_STATE},
        {"UTF8_STRING", &AtomTable::UTF8_STRING},
        {"_NET_WM_NAME", &AtomTable::_NET_WM_NAME},
        {"_NET_WM_ICON", &AtomTable::_NET_WM_ICON},
        {"_NET_WM_PID", &AtomTable::_NET_WM_PID},
        {"_NET_WM_STATE", &AtomTable::_NET_WM_STATE},
        {"_NET_WM_STATE_ABOVE", &AtomTable::_NET_WM_STATE_ABOVE},
        {"_NET_WM_STATE_FULLSCREEN", &AtomTable::_NET_WM_STATE_FULLSCREEN},
        {"_NET_WM_STATE_SKIP_TASKBAR", &AtomTable::_NET_WM_STATE_SKIP_TASKBAR},
        {"_NET_WM_STATE_HIDDEN", &AtomTable::_NET_WM_STATE_HIDDEN},
        {"_NET_SUPPORTED", &AtomTable::_NET_SUPPORTED},
        {"_NET_SUPPORTING_WM_CHECK", &AtomTable::_NET_SUPPORTING_WM_CHECK},
        {"_NET_ACTIVE_WINDOW", &AtomTable::_NET_ACTIVE_WINDOW},
        {"_NET_FRAME_EXTENTS", &AtomTable::_NET_FRAME_EXTENTS},
        {"_MOTIF_WM_HINTS", &AtomTable::_MOTIF_WM_HINTS},
    };
    constexpr int kCount = sizeof(kAtoms) / sizeof(kAtoms[0]);
    char* names[kCount];
    Atom values[kCount];
    for (int i = 0; i < kCount; ++i) names[i] = const_cast<char*>(kAtoms[i].name);
    XInternAtoms(dpy, names, kCount, False, values);
    for (int i = 0; i < kCount; ++i) atoms.*(kAtoms[i].field) = values[i];
}

// The window a WM names in _NET_SUPPORTING_WM_CHECK on the given window, 0 when none.
Window SupportingWmWindow(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Window found = 0;
    ErrorTrap trap;
    if (XGetWindowProperty(state.dpy, w, state.atoms._NET_SUPPORTING_WM_CHECK, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32 && count == 1) found = *reinterpret_cast<Window*>(data);
        XFree(data);
    }
    return trap.Failed() ? 0 : found;
}

}  // namespace

bool OpenDisplay() { return OpenDisplay(nullptr); }

bool OpenDisplay(const char* name) {
    if (state.dpy) return true;
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    Display* dpy = XOpenDisplay(name);
    if (!dpy) return false;
    state.dpy = dpy;
    state.screen = DefaultScreen(dpy);
    state.root = RootWindow(dpy, state.screen);
    InternAtoms(dpy, state.atoms);
    // Held keys repeat as presses without releases in between, so a repeat can be told from a new press.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy, True, &supported);
    return true;
}

void CloseDisplay() {
    if (!state.dpy) return;
    for (auto forget : ForgetFunctions()) forget();
    if (state.invisibleCursor) XFreeCursor(state.dpy, state.invisibleCursor);
    XCloseDisplay(state.dpy);
    state = DisplayState{};
}

void ForgetAtClose(void (*forget)()) {
    auto& functions = ForgetFunctions();
    if (std::find(functions.begin(), functions.end(), forget) == functions.end()) functions.push_back(forget);
}

bool DisplayOpen() { return state.dpy != nullptr; }
Display* Dpy() { return state.dpy; }
int ScreenNumber() { return state.screen; }
Window Root() { return state.root; }

unsigned long ScreenPixel(unsigned long rgb) {
    return PixelPlaces(DefaultVisual(Dpy(), ScreenNumber())).Of((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

const AtomTable& Atoms() { return state.atoms; }

Cursor InvisibleCursor() {
    if (!state.invisibleCursor && state.dpy) {
        static const char kEmpty[1] = {0};
        Pixmap blank = XCreateBitmapFromData(state.dpy, state.root, kEmpty, 1, 1);
        XColor black{};
        state.invisibleCursor = XCreatePixmapCursor(state.dpy, blank, blank, &black, &black, 0, 0);
        XFreePixmap(state.dpy, blank);
    }
    return state.invisibleCursor;
}

bool HaveWindowManager() {
    if (!state.dpy) return false;
    // An EWMH window manager names a check window on the root that names itself again.
    Window check = SupportingWmWindow(state.root);
    return check != 0 && SupportingWmWindow(check) == check;
}

ErrorTrap::ErrorTrap() : depth_(static_cast<int>(state.traps.size())) {
    state.traps.push_back({state.dpy ? NextRequest(state.dpy) : 0, 0});
}

namespace {

// Waits until the server has handled every request made so far. Errors come in request order, before any
// later reply: once the reply to the last request is in (a query made under the trap), the server is
// done with all of them and their errors have been handled, so no further round trip is needed.
void SyncUnlessAnswered() {
    if (state.dpy && LastKnownRequestProcessed(state.dpy) + 1 < NextRequest(state.dpy)) XSync(state.dpy, False);
}

}  // namespace

ErrorTrap::~ErrorTrap() {
    SyncUnlessAnswered();
    state.traps.resize(depth_);
}

bool ErrorTrap::Failed() { return ErrorCode() != 0; }

int ErrorTrap::ErrorCode() {
    SyncUnlessAnswered();
    return state.traps[depth_].code;
}

}  // namespace platform
