#include "platform/windows.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "platform/cursor.h"
#include "platform/display.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr std::uint8_t kProcTag = 0x57;  // tag of procedure values

// X has no windows of width or height 0; a window the program makes that small stays 1 pixel wide.
constexpr int kMinXSize = 1;
constexpr int kMaxXSize = 32767;

constexpr long kEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;

// _MOTIF_WM_HINTS: five 32-bit fields (flags, functions, decorations, input mode, status). A fixed
// single border is a caption bar with the system menu and the close box: no minimise or maximise box.
constexpr unsigned long kMotifHintsFunctions = 1UL << 0;
constexpr unsigned long kMotifHintsDecorations = 1UL << 1;
constexpr unsigned long kMotifFunctionResize = 1UL << 1;
constexpr unsigned long kMotifFunctionMove = 1UL << 2;
constexpr unsigned long kMotifFunctionClose = 1UL << 5;
constexpr unsigned long kMotifDecorBorder = 1UL << 1;
constexpr unsigned long kMotifDecorResizeHandle = 1UL << 2;
constexpr unsigned long kMotifDecorTitle = 1UL << 3;
constexpr unsigned long kMotifDecorMenu = 1UL << 4;
constexpr int kMotifHintsFields = 5;

// _NET_WM_STATE client message actions and _NET_ACTIVE_WINDOW source: a normal application.
constexpr long kNetStateRemove = 0;
constexpr long kNetStateAdd = 1;
constexpr long kNetSourceApplication = 1;

constexpr std::size_t kHostNameSize = 256;  // HOST_NAME_MAX is 64 on Linux; room to spare

// How deep FindWindowA looks below a window manager's frame for the client window.
constexpr int kClientSearchDepth = 4;

struct WindowRecord {
    Window parent = 0;       // the X parent the program gave it (or learnt of)
    bool topLevel = false;   // a child of the root, perhaps inside a window manager's frame
    Window frame = 0;        // the window manager's frame around a top-level window, 0 when none
    LONG proc = 0;           // procedure value, 0: none
    int x = 0, y = 0;
    int width = 0, height = 0;            // as the program set them; may be 0
    unsigned long configureSerial = 0;    // request serial of the program's last move or resize
    bool shown = false;      // mapped by the program
    bool mapped = false;     // mapped, as the server reported
    bool mapAsked = false;   // the program asked for a map that the server has not reported yet
    bool focusOnMap = false; // ActivateOnMap is waiting for the window to become viewable
    bool fixedSize = false;  // size hints hold the size (min = max)
    bool holdWhileHidden = false;  // geometry reaches the server only while the top-level is shown
    bool geometryHeld = false;     // a move or size is waiting for the top-level to be shown
};

struct WindowState {
    std::map<HWND, WindowRecord> windows;
    std::vector<WNDPROC> procs;   // indexed by procedure value
};

WindowState ws;

// The windows go with the connection; the next one may hand out the same IDs for windows of its own.
// Procedure values stay: they name the program's procedures, not anything on the server.
void ForgetConnection() { ws.windows.clear(); }

WindowRecord* Find(HWND hwnd) {
    auto it = ws.windows.find(hwnd);
    return it == ws.windows.end() ? nullptr : &it->second;
}

unsigned XSize(int size) { return static_cast<unsigned>(std::clamp(size, kMinXSize, kMaxXSize)); }

WNDPROC ProcFromValue(LONG value) {
    const std::int32_t index = HandleIndex(kProcTag, value);
    if (index < 0 || index >= static_cast<std::int32_t>(ws.procs.size())) return nullptr;
    return ws.procs[index];
}

std::string Latin1ToUtf8(const unsigned char* text, unsigned long count) {
    std::string out;
    for (unsigned long i = 0; i < count; ++i) AppendUtf8(out, text[i]);  // Latin-1 is U+0000..U+00FF
    return out;
}

// The text as Latin-1 when every character fits, else nothing.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8) {
    constexpr char32_t kLastLatin1 = 0xFF;
    std::string out;
    for (const char32_t cp : DecodeUtf8(utf8)) {
        if (cp > kLastLatin1) return std::nullopt;
        out += static_cast<char>(cp);
    }
    return out;
}

// A window's caption: _NET_WM_NAME, else WM_NAME in whatever encoding it carries.
std::optional<std::string> ReadCaption(Window w) {
    Display* dpy = Dpy();
    const AtomTable& atoms = Atoms();
    ErrorTrap trap;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, atoms._NET_WM_NAME, 0, 4096, False, atoms.UTF8_STRING, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        std::optional<std::string> name;
        if (type == atoms.UTF8_STRING && format == 8)
            name = std::string(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (name) return name;
    }
    XTextProperty text{};
    if (!XGetWMName(dpy, w, &text) || !text.value) return std::nullopt;
    std::optional<std::string> name;
    if (text.encoding == XA_STRING) {
        name = Latin1ToUtf8(text.value, text.nitems);
    } else if (text.encoding == atoms.UTF8_STRING) {
        name = std::string(reinterpret_cast<char*>(text.value), text.nitems);
    } else {
        char** list = nullptr;
        int n = 0;
        if (Xutf8TextPropertyToTextList(dpy, &text, &list, &n) >= Success && list) {
            name = n > 0 ? std::string(list[0]) : std::string();
            XFreeStringList(list);
        }
    }
    XFree(text.value);
    return name;
}

bool HasWmState(Window w) {
    Atom type = None;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(Dpy(), w, Atoms().WM_STATE, 0, 0, False, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    if (data) XFree(data);
    return type != None;
}

std::vector<Window> Children(Window w) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(Dpy(), w, &root, &parent, &children, &count) && children)
        out.assign(children, children + count);
    if (children) XFree(children);
    return out;
}

// The window below w that carries WM_STATE (the client a window manager put into its frame), 0 if none.
Window ClientBelow(Window w, int depth) {
    if (depth == 0) return 0;
    for (Window child : Children(w)) {
        if (HasWmState(child)) return child;
    }
    for (Window child : Children(w)) {
        if (Window found = ClientBelow(child, depth - 1)) return found;
    }
    return 0;
}

// A window's client: itself when it carries WM_STATE or has no client below it, else the client that a
// window manager's frame holds. A host may name its frame (what `xdotool selectwindow` gives).
Window ClientWindow(Window top) {
    if (HasWmState(top)) return top;
    Window client = ClientBelow(top, kClientSearchDepth);
    return client ? client : top;
}

// The root window is the desktop, whose handle here is 0: its XID names no window a program may use,
// so it is never a host to put a window into.
bool IsRootHandle(HWND hwnd) { return hwnd != 0 && static_cast<Window>(hwnd) == Root(); }

bool MappedNow(HWND hwnd) {
    if (const WindowRecord* rec = Find(hwnd)) return rec->mapped;
    XWindowAttributes attrs;
    ErrorTrap trap;
    return XGetWindowAttributes(Dpy(), hwnd, &attrs) && !trap.Failed() && attrs.map_state != IsUnmapped;
}

// The window's _NET_WM_STATE atoms: ours before it is mapped, the window manager's while it manages it.
std::vector<Atom> NetStates(HWND hwnd) {
    std::vector<Atom> states;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    ErrorTrap trap;
    if (XGetWindowProperty(Dpy(), hwnd, Atoms()._NET_WM_STATE, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            auto* list = reinterpret_cast<Atom*>(data);
            states.assign(list, list + count);
        }
        XFree(data);
    }
    return states;
}

bool HasNetState(HWND hwnd, Atom state) {
    const std::vector<Atom> states = NetStates(hwnd);
    return std::find(states.begin(), states.end(), state) != states.end();
}

// Adds or removes one _NET_WM_STATE atom: a request to the window manager while the window is mapped
// under one, else the property itself, which a window manager reads when the window is mapped.
void SetNetState(HWND hwnd, Atom state, bool on) {
    Display* dpy = Dpy();
    const AtomTable& atoms = Atoms();
    ErrorTrap trap;
    if (MappedNow(hwnd) && HaveWindowManager()) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = hwnd;
        ev.xclient.message_type = atoms._NET_WM_STATE;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = on ? kNetStateAdd : kNetStateRemove;
        ev.xclient.data.l[1] = static_cast<long>(state);
        ev.xclient.data.l[3] = kNetSourceApplication;
        XSendEvent(dpy, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        return;
    }
    std::vector<Atom> states = NetStates(hwnd);
    states.erase(std::remove(states.begin(), states.end(), state), states.end());
    if (on) states.push_back(state);
    XChangeProperty(dpy, hwnd, atoms._NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
}

void UpdateSizeHints(HWND hwnd, const WindowRecord& rec) {
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PPosition | PSize;
    hints->x = rec.x;
    hints->y = rec.y;
    hints->width = static_cast<int>(XSize(rec.width));
    hints->height = static_cast<int>(XSize(rec.height));
    if (rec.fixedSize) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = hints->width;
        hints->min_height = hints->max_height = hints->height;
    }
    XSetWMNormalHints(Dpy(), hwnd, hints);
    XFree(hints);
}

void SendGeometry(HWND hwnd, WindowRecord& rec) {
    rec.geometryHeld = false;
    rec.configureSerial = NextRequest(Dpy());
    XMoveResizeWindow(Dpy(), hwnd, rec.x, rec.y, XSize(rec.width), XSize(rec.height));
}

// A window of ours inside a top-level window of ours that the program has not shown (or has hidden).
bool InsideHiddenTopLevel(HWND hwnd) {
    const WindowRecord* top = Find(OwnTopLevel(hwnd));
    return top && !top->shown;
}

// Moves and sizes a window; nullopt keeps the position or the size.
void Reconfigure(HWND hwnd, std::optional<POINT> pos, std::optional<POINT> size) {
    Display* dpy = Dpy();
    WindowRecord* rec = Find(hwnd);
    if (!rec) {
        ErrorTrap trap;
        if (pos && size)
            XMoveResizeWindow(dpy, hwnd, pos->x, pos->y, XSize(size->x), XSize(size->y));
        else if (pos)
            XMoveWindow(dpy, hwnd, pos->x, pos->y);
        else if (size)
            XResizeWindow(dpy, hwnd, XSize(size->x), XSize(size->y));
        return;
    }
    bool resized = false;
    if (pos) {
        rec->x = pos->x;
        rec->y = pos->y;
    }
    if (size) {
        resized = size->x != rec->width || size->y != rec->height;
        rec->width = size->x;
        rec->height = size->y;
    }
    if (rec->fixedSize || (rec->topLevel && pos)) UpdateSizeHints(hwnd, *rec);
    if (rec->holdWhileHidden && InsideHiddenTopLevel(hwnd))
        rec->geometryHeld = true;
    else
        SendGeometry(hwnd, *rec);
    if (resized) SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(rec->width, rec->height));
}

// Removes the records of a window and of the program's windows inside it.
void Forget(HWND hwnd) {
    std::vector<HWND> inside;
    for (auto& [h, rec] : ws.windows)
        if (!rec.topLevel && static_cast<HWND>(rec.parent) == hwnd) inside.push_back(h);
    ws.windows.erase(hwnd);
    for (HWND h : inside) Forget(h);
}

Window CurrentFocus() {
    Window focus = None;
    int revert;
    XGetInputFocus(Dpy(), &focus, &revert);
    return focus;
}

// The program's top-level window that the focus window belongs to, 0 when it is none of ours.
HWND ActiveFromFocus(Window focus) {
    if (focus == None || focus == PointerRoot) return 0;
    if (Find(static_cast<HWND>(focus))) return OwnTopLevel(static_cast<HWND>(focus));
    // Some window managers give the focus to their frame.
    for (auto& [h, rec] : ws.windows)
        if (rec.topLevel && rec.frame == focus) return h;
    return 0;
}

void TryFocusOnMap(HWND hwnd, WindowRecord& rec) {
    ErrorTrap trap;  // BadMatch while the window is not viewable yet
    XSetInputFocus(Dpy(), hwnd, RevertToParent, CurrentTime);
    if (trap.Failed()) return;
    rec.focusOnMap = false;
    if (HaveWindowManager()) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = hwnd;
        ev.xclient.message_type = Atoms()._NET_ACTIVE_WINDOW;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = kNetSourceApplication;
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(Dpy(), Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        XFlush(Dpy());
    }
}

// _NET_WM_PID and WM_CLIENT_MACHINE: what lets `wmctrl -lp` and a window manager's "kill" find the
// process behind a window.
void SetProcessHints(HWND hwnd) {
    char host[kHostNameSize] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty machine{};
        char* list[] = {host};
        if (XStringListToTextProperty(list, 1, &machine)) {
            XSetWMClientMachine(Dpy(), hwnd, &machine);
            XFree(machine.value);
        }
    }
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(Dpy(), hwnd, Atoms()._NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
}

// A window that sits in another client's window must not be handed to a window manager: one that
// manages the children of that window (its frame, its container) would redirect the map and make it a
// decorated top-level window of its own. Override-redirect keeps it where it was put.
void SetOverrideRedirect(HWND hwnd, bool on) {
    XSetWindowAttributes attrs{};
    attrs.override_redirect = on ? True : False;
    XChangeWindowAttributes(Dpy(), hwnd, CWOverrideRedirect, &attrs);
}

void SendDeleteRequest(HWND hwnd) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = hwnd;
    ev.xclient.message_type = Atoms().WM_PROTOCOLS;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(Atoms().WM_DELETE_WINDOW);
    ev.xclient.data.l[1] = CurrentTime;
    ErrorTrap trap;
    XSendEvent(Dpy(), hwnd, False, NoEventMask, &ev);
}

}  // namespace

// --- creation ----------------------------------------------------------------------------------------

HWND CreateWindowX(HWND parent, int x, int y, int width, int height, WNDPROC proc, long background) {
    if (!DisplayOpen()) return 0;
    Display* dpy = Dpy();
    const Window xparent = parent ? static_cast<Window>(parent) : Root();
    XSetWindowAttributes attrs{};
    unsigned long mask = CWBorderPixel | CWEventMask;
    if (background == kNoBackground) {
        attrs.background_pixmap = None;
        mask |= CWBackPixmap;
    } else {
        attrs.background_pixel = ScreenPixel(static_cast<unsigned long>(background));
        mask |= CWBackPixel;
    }
    attrs.border_pixel = 0;
    attrs.event_mask = kEventMask;
    Window w;
    {
        ErrorTrap trap;
        w = XCreateWindow(dpy, xparent, x, y, XSize(width), XSize(height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, mask, &attrs);
        if (trap.Failed()) return 0;
    }
    Atom deleteWindow = Atoms().WM_DELETE_WINDOW;
    XSetWMProtocols(dpy, w, &deleteWindow, 1);
    const auto hwnd = static_cast<HWND>(w);
    ForgetAtClose(ForgetConnection);
    WindowRecord& rec = ws.windows[hwnd];
    rec.parent = xparent;
    rec.topLevel = parent == 0;
    rec.proc = AddressOf(proc);
    rec.x = x;
    rec.y = y;
    rec.width = width;
    rec.height = height;
    if (rec.topLevel) {
        XWMHints* hints = XAllocWMHints();
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(dpy, w, hints);
        XFree(hints);
        XClassHint cls{const_cast<char*>("tavirmo"), const_cast<char*>("Tavirmo")};
        XSetClassHint(dpy, w, &cls);
        UpdateSizeHints(hwnd, rec);
        SetProcessHints(hwnd);
    }
    ApplyCursor(hwnd);
    return hwnd;
}

void DestroyWindow(HWND hwnd) {
    if (!Find(hwnd)) return;
    {
        ErrorTrap trap;
        XDestroyWindow(Dpy(), hwnd);
    }
    Forget(hwnd);
}

bool IsOwnWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

HWND OwnTopLevel(HWND hwnd) {
    for (const WindowRecord* rec = Find(hwnd); rec; rec = Find(hwnd)) {
        if (rec->topLevel) return hwnd;
        hwnd = static_cast<HWND>(rec->parent);
    }
    return 0;
}

// --- window procedures -------------------------------------------------------------------------------

LONG AddressOf(WNDPROC proc) {
    if (!proc) return 0;
    auto it = std::find(ws.procs.begin(), ws.procs.end(), proc);
    const auto index = static_cast<std::uint32_t>(it - ws.procs.begin());
    if (it == ws.procs.end()) ws.procs.push_back(proc);
    return MakeHandle(kProcTag, index);
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    WindowRecord* rec = Find(hwnd);
    if (!rec || index != GWL_WNDPROC || !ProcFromValue(value)) return 0;
    return std::exchange(rec->proc, value);
}

LONG GetWindowLongA(HWND hwnd, int index) {
    const WindowRecord* rec = Find(hwnd);
    return rec && index == GWL_WNDPROC ? rec->proc : 0;
}

LRESULT CallWindowProcA(LONG proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC p = ProcFromValue(proc);
    return p ? p(hwnd, msg, wParam, lParam) : 0;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (const WindowRecord* rec = Find(hwnd)) return CallWindowProcA(rec->proc, hwnd, msg, wParam, lParam);
    // Another client's window understands a close request only.
    if (msg == WM_CLOSE && DisplayOpen()) SendDeleteRequest(hwnd);
    return 0;
}

// --- geometry, visibility, stacking ----------------------------------------------------------------

void MoveWindow(HWND hwnd, int x, int y, int width, int height) {
    if (!DisplayOpen()) return;
    Reconfigure(hwnd, POINT{x, y}, POINT{width, height});
}

void ShowWindow(HWND hwnd, bool visible) {
    if (!DisplayOpen()) return;
    WindowRecord* rec = Find(hwnd);
    if (rec) {
        // Hiding a window of ours that is neither shown nor mapped asks nothing of the server, and nor
        // does showing a child window again whose map the server has not reported yet. (Once reported,
        // it is asked again: another client may have unmapped it since. A top-level window is always
        // asked: a window manager may have unmapped it without telling us yet.)
        const bool unchanged =
            visible ? !rec->topLevel && rec->shown && rec->mapAsked : !rec->shown && !rec->mapped;
        rec->shown = visible;
        if (unchanged) return;
        rec->mapAsked = visible;
    }
    ErrorTrap trap;
    if (visible && rec && rec->topLevel) {
        for (auto& [inside, insideRec] : ws.windows)
            if (insideRec.geometryHeld && !InsideHiddenTopLevel(inside)) SendGeometry(inside, insideRec);
    }
    if (visible)
        XMapWindow(Dpy(), hwnd);
    else if (rec && rec->topLevel)
        XWithdrawWindow(Dpy(), hwnd, ScreenNumber());  // tells a window manager too
    else
        XUnmapWindow(Dpy(), hwnd);
}

void HoldGeometryWhileHidden(HWND hwnd) {
    if (WindowRecord* rec = Find(hwnd)) rec->holdWhileHidden = true;
}

bool IsWindowVisible(HWND hwnd) {
    if (const WindowRecord* rec = Find(hwnd)) return rec->shown;
    return DisplayOpen() && MappedNow(hwnd);
}

void RaiseWindow(HWND hwnd) {
    if (!DisplayOpen()) return;
    ErrorTrap trap;
    XRaiseWindow(Dpy(), hwnd);
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect || !DisplayOpen()) return FALSE;
    if (const WindowRecord* rec = Find(hwnd)) {
        *rect = RECT{0, 0, rec->width, rec->height};
        return TRUE;
    }
    if (IsRootHandle(hwnd)) return FALSE;
    XWindowAttributes attrs;
    ErrorTrap trap;
    if (!XGetWindowAttributes(Dpy(), ClientWindow(hwnd), &attrs) || trap.Failed()) return FALSE;
    *rect = RECT{0, 0, attrs.width, attrs.height};
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!DisplayOpen() || !IsWindow(hwnd)) return FALSE;
    std::optional<POINT> pos, size;
    if (!(flags & SWP_NOMOVE)) pos = POINT{x, y};
    if (!(flags & SWP_NOSIZE)) size = POINT{cx, cy};
    if (pos || size) Reconfigure(hwnd, pos, size);
    if (!(flags & SWP_NOZORDER)) {
        ErrorTrap trap;
        if (insertAfter == HWND_TOPMOST) {
            // A window that is above already only needs the raise; asking the window manager again
            // may move it to another layer (see SetFullScreen).
            const Atom above = Atoms()._NET_WM_STATE_ABOVE;
            if (!HasNetState(hwnd, above)) SetNetState(hwnd, above, true);
            XRaiseWindow(Dpy(), hwnd);
        } else if (insertAfter == HWND_NOTOPMOST) {
            SetNetState(hwnd, Atoms()._NET_WM_STATE_ABOVE, false);
        } else if (insertAfter == HWND_TOP) {
            XRaiseWindow(Dpy(), hwnd);
        } else if (insertAfter == HWND_BOTTOM) {
            XLowerWindow(Dpy(), hwnd);
        } else {
            XWindowChanges changes{};
            changes.sibling = static_cast<Window>(insertAfter);
            changes.stack_mode = Below;
            XConfigureWindow(Dpy(), hwnd, CWSibling | CWStackMode, &changes);
        }
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, true);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, false);
    if (!(flags & SWP_NOACTIVATE) && OwnTopLevel(hwnd) == hwnd) ActivateOnMap(hwnd);
    return TRUE;
}

// --- top-level window hints ------------------------------------------------------------------------

void SetWindowCaption(HWND hwnd, std::string_view utf8) {
    if (!DisplayOpen()) return;
    Display* dpy = Dpy();
    const AtomTable& atoms = Atoms();
    ErrorTrap trap;
    // WM_NAME is Latin-1 by definition; text beyond it goes there as UTF-8, which window managers read.
    std::optional<std::string> latin1 = Utf8ToLatin1(utf8);
    const std::string& name = latin1 ? *latin1 : std::string(utf8);
    XChangeProperty(dpy, hwnd, XA_WM_NAME, latin1 ? XA_STRING : atoms.UTF8_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()));
    XChangeProperty(dpy, hwnd, atoms._NET_WM_NAME, atoms.UTF8_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

std::string GetWindowCaption(HWND hwnd) {
    if (!DisplayOpen()) return {};
    return ReadCaption(hwnd).value_or(std::string());
}

void SetWindowBorder(HWND hwnd, Border border, bool resizable) {
    if (!DisplayOpen()) return;
    unsigned long motif[kMotifHintsFields] = {kMotifHintsDecorations, 0, 0, 0, 0};
    if (border == Border::FixedSingle) {
        motif[0] |= kMotifHintsFunctions;
        motif[1] = kMotifFunctionMove | kMotifFunctionClose | (resizable ? kMotifFunctionResize : 0);
        motif[2] = kMotifDecorBorder | kMotifDecorTitle | kMotifDecorMenu | (resizable ? kMotifDecorResizeHandle : 0);
    }
    ErrorTrap trap;
    XChangeProperty(Dpy(), hwnd, Atoms()._MOTIF_WM_HINTS, Atoms()._MOTIF_WM_HINTS, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), kMotifHintsFields);
    if (WindowRecord* rec = Find(hwnd)) {
        rec->fixedSize = !resizable;
        UpdateSizeHints(hwnd, *rec);
    }
}

void SetFullScreen(HWND hwnd, bool on) {
    if (!DisplayOpen()) return;
    // As on Windows, where the task bar steps back for a window that covers the screen, a window mapped
    // full screen comes up above panels and docks. It must be in the state before the map: asked later,
    // some window managers (IceWM) move a full-screen window to a lower "above" layer, under their panel.
    if (on && !MappedNow(hwnd)) SetNetState(hwnd, Atoms()._NET_WM_STATE_ABOVE, true);
    SetNetState(hwnd, Atoms()._NET_WM_STATE_FULLSCREEN, on);
    if (on && !HaveWindowManager()) {
        Screen* screen = ScreenOfDisplay(Dpy(), ScreenNumber());
        MoveWindow(hwnd, 0, 0, WidthOfScreen(screen), HeightOfScreen(screen));
    }
}

void SetSkipTaskbar(HWND hwnd, bool skip) {
    if (!DisplayOpen()) return;
    SetNetState(hwnd, Atoms()._NET_WM_STATE_SKIP_TASKBAR, skip);
}

void SetWindowIcon(HWND hwnd, int width, int height, const unsigned char* rgb) {
    if (!DisplayOpen() || !rgb || width <= 0 || height <= 0) return;
    // Format-32 properties travel as longs: width, height, then ARGB pixels.
    std::vector<unsigned long> data;
    data.reserve(2 + static_cast<size_t>(width) * height);
    data.push_back(static_cast<unsigned long>(width));
    data.push_back(static_cast<unsigned long>(height));
    for (int i = 0; i < width * height; ++i) {
        const unsigned long r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        data.push_back(0xFF000000UL | (r << 16) | (g << 8) | b);
    }
    ErrorTrap trap;
    XChangeProperty(Dpy(), hwnd, Atoms()._NET_WM_ICON, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
}

void SetBackgroundColor(HWND hwnd, unsigned long rgb) {
    if (!DisplayOpen()) return;
    ErrorTrap trap;
    XSetWindowBackground(Dpy(), hwnd, ScreenPixel(rgb));
    XClearWindow(Dpy(), hwnd);
}

void SetBackgroundNone(HWND hwnd) {
    if (!DisplayOpen()) return;
    ErrorTrap trap;
    XSetWindowBackgroundPixmap(Dpy(), hwnd, None);
}

// --- other clients' windows, focus -----------------------------------------------------------------

HWND SetParent(HWND child, HWND newParent) {
    if (!DisplayOpen() || IsRootHandle(newParent)) return 0;
    Display* dpy = Dpy();
    ErrorTrap trap;
    const bool intoOwn = newParent == 0 || Find(newParent);
    const Window parent = newParent == 0 ? Root() : intoOwn ? static_cast<Window>(newParent) : ClientWindow(newParent);
    Window root = 0, oldParent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, child, &root, &oldParent, &children, &count)) return 0;
    if (children) XFree(children);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, child, &attrs)) return 0;
    if (!intoOwn) SetOverrideRedirect(child, true);
    XReparentWindow(dpy, child, parent, attrs.x, attrs.y);
    if (intoOwn) SetOverrideRedirect(child, false);
    if (trap.Failed()) return 0;
    if (WindowRecord* rec = Find(child)) {
        rec->parent = parent;
        rec->topLevel = parent == Root();
        rec->frame = 0;
    }
    return static_cast<HWND>(oldParent);
}

BOOL IsWindow(HWND hwnd) {
    if (hwnd <= 0 || !DisplayOpen() || IsRootHandle(hwnd)) return FALSE;
    XWindowAttributes attrs;
    ErrorTrap trap;
    return XGetWindowAttributes(Dpy(), hwnd, &attrs) && !trap.Failed() ? TRUE : FALSE;
}

HWND FindWindowA(const char* className, const char* caption) {
    (void)className;
    if (!DisplayOpen()) return 0;
    ErrorTrap trap;  // windows of other clients may vanish while we look
    const std::vector<Window> tops = Children(Root());
    // Top of the stacking order first, as on Windows.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        const Window client = ClientWindow(*it);
        if (!caption) return static_cast<HWND>(client);
        if (ReadCaption(client) == std::optional<std::string>(caption)) return static_cast<HWND>(client);
    }
    return 0;
}

HWND GetActiveWindow() {
    if (!DisplayOpen()) return 0;
    return ActiveFromFocus(CurrentFocus());
}

HWND GetFocus() {
    if (!DisplayOpen()) return 0;
    const Window focus = CurrentFocus();
    return Find(static_cast<HWND>(focus)) ? static_cast<HWND>(focus) : 0;
}

HWND SetFocus(HWND hwnd) {
    if (!DisplayOpen() || !Find(hwnd)) return 0;
    Display* dpy = Dpy();
    const Window focus = CurrentFocus();
    const HWND previous = Find(static_cast<HWND>(focus)) ? static_cast<HWND>(focus) : 0;
    if (focus == static_cast<Window>(hwnd)) return previous;
    if (!ActiveFromFocus(focus)) return 0;  // never take the focus from another client
    ErrorTrap trap;  // BadMatch for a window that is not viewable
    // Holding the server makes "still ours" and "move it" one step, so a client that takes the focus
    // in between cannot lose it to us.
    XGrabServer(dpy);
    const bool unchanged = CurrentFocus() == focus;
    if (unchanged) XSetInputFocus(dpy, hwnd, RevertToParent, CurrentTime);
    XUngrabServer(dpy);
    return unchanged && !trap.Failed() ? previous : 0;
}

void ActivateOnMap(HWND hwnd) {
    if (!DisplayOpen()) return;
    WindowRecord* rec = Find(hwnd);
    if (!rec) return;
    rec->focusOnMap = true;
    if (rec->mapped) TryFocusOnMap(hwnd, *rec);
}

// --- for the message loop ------------------------------------------------------------------------------

std::vector<HWND> OwnWindows() {
    std::vector<HWND> out;
    for (auto& [h, rec] : ws.windows) out.push_back(h);
    return out;
}

bool NoteWindowSize(HWND hwnd, int width, int height, unsigned long serial) {
    WindowRecord* rec = Find(hwnd);
    if (!rec || serial < rec->configureSerial) return false;
    if (static_cast<int>(XSize(rec->width)) == width && static_cast<int>(XSize(rec->height)) == height)
        return false;
    rec->width = width;
    rec->height = height;
    return true;
}

void NoteWindowMapped(HWND hwnd, bool mapped) {
    WindowRecord* rec = Find(hwnd);
    if (!rec) return;
    rec->mapped = mapped;
    rec->mapAsked = false;  // reported, or unmapped since: a later show asks again
    if (mapped && rec->focusOnMap) TryFocusOnMap(hwnd, *rec);
}

void NoteWindowExposed(HWND hwnd) {
    WindowRecord* rec = Find(hwnd);
    if (rec && rec->mapped && rec->focusOnMap) TryFocusOnMap(hwnd, *rec);
}

void NoteWindowParent(HWND hwnd, unsigned long parent) {
    WindowRecord* rec = Find(hwnd);
    if (!rec) return;
    if (rec->topLevel)
        rec->frame = parent == Root() ? 0 : parent;  // a window manager's frame
    else
        rec->parent = parent;
}

void NoteWindowDestroyed(HWND hwnd) { Forget(hwnd); }

}  // namespace platform
