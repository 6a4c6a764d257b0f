#include "platform/messages.h"

#include <poll.h>
#include <string.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/timers.h"
#include "platform/windows.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Message {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

struct LoopState {
    std::deque<Message> posted;
    std::vector<HWND> paintPending;   // each window once, in the order they asked
    std::int16_t shiftState = 0;      // of the input message being handled
    std::bitset<256> keysHeld;        // by X keycode, to tell auto-repeat from a new press
    HWND active = 0;                  // the top-level window last reported active by WM_ACTIVATE
    int quitRequests = 0;
};

LoopState ls;

// X pointer buttons. 4 and 5 are the vertical wheel; 6 and 7 the horizontal one, which makes no
// wheel message.
constexpr unsigned kWheelAway = 4;     // turned away from the user: zoom in, +120
constexpr unsigned kWheelTowards = 5;  // turned towards the user: -120

// WM_KEYDOWN lParam: repeat count 1, the scan code in bits 16..23, bit 30 set for an auto-repeat.
constexpr std::uint32_t kKeyRepeatCount = 1;
constexpr int kScanCodeShift = 16;
constexpr std::uint32_t kKeyWasDown = 1u << 30;
constexpr unsigned kXKeycodeOffset = 8;  // X keycodes are the PC scan codes plus 8

// The key table. Most rows name keys by the keysym they give without Shift; punctuation goes by the key's
// position (its X keycode, the PC scan code plus 8), with the codes that Windows gives the keys in those
// places on its US layout, so that every layout gives the same codes there. A row maps first..last to vk
// (left and right twins), or to vk, vk + 1, ... for a run of keys.
enum class Run { Same, Counting };
enum class By { Keysym, Position };
struct KeyRange {
    unsigned long first;
    unsigned long last;
    int vk;
    Run run = Run::Same;
    By by = By::Keysym;
};
// A key that no row names still gives a KeyDown, with the code Windows uses for a key it has no name for.
constexpr int kUnnamedKey = 0xFF;
constexpr KeyRange kKeyTable[] = {
    {XK_BackSpace, XK_BackSpace, 8},
    {XK_Tab, XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, XK_ISO_Left_Tab, VK_TAB},
    {XK_KP_Begin, XK_KP_Begin, 12},
    {XK_Return, XK_Return, VK_RETURN},
    {XK_KP_Enter, XK_KP_Enter, VK_RETURN},
    {XK_Shift_L, XK_Shift_R, VK_SHIFT},
    {XK_Control_L, XK_Control_R, VK_CONTROL},
    {XK_Alt_L, XK_Alt_R, VK_MENU},
    {XK_Meta_L, XK_Meta_R, VK_MENU},
    {XK_Pause, XK_Pause, 19},
    {XK_Caps_Lock, XK_Caps_Lock, 20},
    {XK_Escape, XK_Escape, VK_ESCAPE},
    {XK_space, XK_space, VK_SPACE},
    {XK_Prior, XK_Prior, VK_PRIOR},
    {XK_Next, XK_Next, VK_NEXT},
    {XK_End, XK_End, VK_END},
    {XK_Home, XK_Home, VK_HOME},
    {XK_Left, XK_Down, VK_LEFT, Run::Counting},  // Left, Up, Right, Down
    {XK_KP_Prior, XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, XK_KP_Next, VK_NEXT},
    {XK_KP_End, XK_KP_End, VK_END},
    {XK_KP_Home, XK_KP_Home, VK_HOME},
    {XK_KP_Left, XK_KP_Down, VK_LEFT, Run::Counting},
    {XK_Print, XK_Print, 44},
    {XK_Insert, XK_Insert, 45},
    {XK_KP_Insert, XK_KP_Insert, 45},
    {XK_Delete, XK_Delete, 46},
    {XK_KP_Delete, XK_KP_Delete, 46},
    {XK_0, XK_9, 48, Run::Counting},
    {XK_A, XK_Z, 65, Run::Counting},
    {XK_a, XK_z, 65, Run::Counting},
    {XK_KP_0, XK_KP_9, 96, Run::Counting},
    {XK_KP_Multiply, XK_KP_Divide, 106, Run::Counting},  // * + , - . /
    {XK_F1, XK_F24, VK_F1, Run::Counting},
    {XK_Num_Lock, XK_Num_Lock, 144},
    {XK_Scroll_Lock, XK_Scroll_Lock, 145},
    {XK_Super_L, XK_Super_L, VK_LWIN},
    {XK_Super_R, XK_Super_R, VK_RWIN},
    {XK_Menu, XK_Menu, VK_APPS},
    {20, 20, VK_OEM_MINUS, Run::Same, By::Position},
    {21, 21, VK_OEM_PLUS, Run::Same, By::Position},
    {34, 34, VK_OEM_4, Run::Same, By::Position},
    {35, 35, VK_OEM_6, Run::Same, By::Position},
    {47, 47, VK_OEM_1, Run::Same, By::Position},
    {48, 48, VK_OEM_7, Run::Same, By::Position},
    {49, 49, VK_OEM_3, Run::Same, By::Position},
    {51, 51, VK_OEM_5, Run::Same, By::Position},
    {59, 59, VK_OEM_COMMA, Run::Same, By::Position},
    {60, 60, VK_OEM_PERIOD, Run::Same, By::Position},
    {61, 61, VK_OEM_2, Run::Same, By::Position},
    {94, 94, VK_OEM_102, Run::Same, By::Position},
};

// The code of the first row that names the key this way, 0 when none does.
int LookUpKey(By by, unsigned long key) {
    for (const KeyRange& r : kKeyTable)
        if (r.by == by && key >= r.first && key <= r.last)
            return r.run == Run::Counting ? r.vk + static_cast<int>(key - r.first) : r.vk;
    return 0;
}

std::int16_t ShiftFromState(unsigned state) {
    std::int16_t shift = 0;
    if (state & ShiftMask) shift |= vbShiftMask;
    if (state & ControlMask) shift |= vbCtrlMask;
    if (state & Mod1Mask) shift |= vbAltMask;
    return shift;
}

// The MK_* flags of a mouse message.
WPARAM MouseKeyFlags(unsigned state) {
    WPARAM flags = 0;
    if (state & Button1Mask) flags |= MK_LBUTTON;
    if (state & Button3Mask) flags |= MK_RBUTTON;
    if (state & ShiftMask) flags |= MK_SHIFT;
    if (state & ControlMask) flags |= MK_CONTROL;
    if (state & Button2Mask) flags |= MK_MBUTTON;
    return flags;
}

int VirtualKeyOf(XKeyEvent& key) {
    KeySym sym = XLookupKeysym(&key, 0);
    // With Num Lock on, the keypad gives digits.
    if (key.state & Mod2Mask) {
        KeySym shifted = XLookupKeysym(&key, 1);
        if ((shifted >= XK_KP_0 && shifted <= XK_KP_9) || shifted == XK_KP_Decimal) sym = shifted;
    }
    if (const int vk = VirtualKeyFromKeysym(sym)) return vk;
    if (const int vk = LookUpKey(By::Position, key.keycode)) return vk;
    return kUnnamedKey;
}

// Keys and wheel turns go to the program's window that holds the focus, else to the event's window.
HWND InputTarget(Window eventWindow) {
    HWND focus = GetFocus();
    return focus ? focus : static_cast<HWND>(eventWindow);
}

void Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsOwnWindow(hwnd)) SendMessageA(hwnd, msg, wParam, lParam);
}

// WM_ACTIVATE when the program's active top-level window changes (0: another client has the focus).
void UpdateActivation() {
    const HWND now = GetActiveWindow();
    if (now == ls.active) return;
    const HWND before = std::exchange(ls.active, now);
    if (before) Deliver(before, WM_ACTIVATE, WA_INACTIVE, now);
    if (now) Deliver(now, WM_ACTIVATE, WA_ACTIVE, before);
}

// Letters outside Latin-1 whose keysyms name no code point: the Turkish ones.
constexpr std::pair<KeySym, std::uint32_t> kLegacyLetters[] = {
    {XK_Gbreve, 0x011E}, {XK_gbreve, 0x011F},   {XK_Iabovedot, 0x0130},
    {XK_idotless, 0x0131}, {XK_Scedilla, 0x015E}, {XK_scedilla, 0x015F},
};

// The character a key types, as TranslateMessage makes it: a Unicode code point, 0 for none.
std::uint32_t TypedCharacter(XKeyEvent& key) {
    char latin1[8];
    KeySym sym = NoSymbol;
    const int n = XLookupString(&key, latin1, sizeof latin1, &sym, nullptr);
    const std::uint32_t ch = n == 1 ? static_cast<unsigned char>(latin1[0]) : 0;
    explicit_bzero(latin1, sizeof latin1);  // what was typed may be a password
    if (ch != 0) return ch;
    if ((sym & 0xFF000000) == 0x01000000) return static_cast<std::uint32_t>(sym & 0x00FFFFFF);
    for (const auto& [legacy, codePoint] : kLegacyLetters)
        if (sym == legacy) return codePoint;
    return 0;
}

void OnKeyPress(XKeyEvent& key) {
    const unsigned code = key.keycode & 0xFF;
    const bool repeat = ls.keysHeld.test(code);
    ls.keysHeld.set(code);
    const int vk = VirtualKeyOf(key);
    const std::uint32_t typed = TypedCharacter(key);
    // The state is that before this key; a modifier key counts as held during its own KeyDown.
    ls.shiftState = ShiftFromState(key.state);
    if (vk == VK_SHIFT) ls.shiftState |= vbShiftMask;
    if (vk == VK_CONTROL) ls.shiftState |= vbCtrlMask;
    if (vk == VK_MENU) ls.shiftState |= vbAltMask;
    const std::uint32_t lParam = kKeyRepeatCount | (((code - kXKeycodeOffset) & 0xFF) << kScanCodeShift) |
                                 (repeat ? kKeyWasDown : 0);
    const HWND target = InputTarget(key.window);
    Deliver(target, WM_KEYDOWN, vk, static_cast<LPARAM>(lParam));
    if (typed != 0) Deliver(target, WM_CHAR, static_cast<WPARAM>(typed), static_cast<LPARAM>(lParam));
}

void OnButtonPress(XButtonEvent& button) {
    ls.shiftState = ShiftFromState(button.state);
    if (button.button == Button1) {
        Deliver(static_cast<HWND>(button.window), WM_LBUTTONDOWN, MouseKeyFlags(button.state),
                MAKELONG(button.x, button.y));
        return;
    }
    if (button.button != kWheelAway && button.button != kWheelTowards) return;
    const int distance = button.button == kWheelAway ? WHEEL_DELTA : -WHEEL_DELTA;
    Deliver(InputTarget(button.window), WM_MOUSEWHEEL, MAKELONG(MouseKeyFlags(button.state), distance),
            MAKELONG(button.x_root, button.y_root));
}

void OnMotion(XEvent& ev) {
    // Fold the motions that wait right behind this one into the latest position.
    Display* dpy = Dpy();
    while (XEventsQueued(dpy, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(dpy, &next);
        if (next.type != MotionNotify || next.xmotion.window != ev.xmotion.window) break;
        XNextEvent(dpy, &ev);
    }
    const XMotionEvent& motion = ev.xmotion;
    ls.shiftState = ShiftFromState(motion.state);
    Deliver(static_cast<HWND>(motion.window), WM_MOUSEMOVE, MouseKeyFlags(motion.state),
            MAKELONG(motion.x, motion.y));
}

// The one place where X events become window messages.
void Translate(XEvent& ev) {
    const AtomTable& atoms = Atoms();
    switch (ev.type) {
    case KeyPress:
        OnKeyPress(ev.xkey);
        break;
    case KeyRelease:
        ls.keysHeld.reset(ev.xkey.keycode & 0xFF);
        break;
    case ButtonPress:
        OnButtonPress(ev.xbutton);
        break;
    case ButtonRelease:
        if (ev.xbutton.button == Button1)
            Deliver(static_cast<HWND>(ev.xbutton.window), WM_LBUTTONUP, MouseKeyFlags(ev.xbutton.state),
                    MAKELONG(ev.xbutton.x, ev.xbutton.y));
        break;
    case MotionNotify:
        OnMotion(ev);
        break;
    case Expose:
        NoteWindowExposed(static_cast<HWND>(ev.xexpose.window));
        InvalidateWindow(static_cast<HWND>(ev.xexpose.window));
        break;
    case ConfigureNotify: {
        const XConfigureEvent& c = ev.xconfigure;
        if (NoteWindowSize(static_cast<HWND>(c.window), c.width, c.height, c.serial))
            Deliver(static_cast<HWND>(c.window), WM_SIZE, SIZE_RESTORED, MAKELONG(c.width, c.height));
        break;
    }
    case MapNotify:
        NoteWindowMapped(static_cast<HWND>(ev.xmap.window), true);
        break;
    case UnmapNotify:
        NoteWindowMapped(static_cast<HWND>(ev.xunmap.window), false);
        break;
    case ReparentNotify:
        NoteWindowParent(static_cast<HWND>(ev.xreparent.window), ev.xreparent.parent);
        break;
    case DestroyNotify: {
        const auto hwnd = static_cast<HWND>(ev.xdestroywindow.window);
        // Still known here only when another client destroyed it: its procedure hears of it once.
        if (IsOwnWindow(hwnd)) SendMessageA(hwnd, WM_DESTROY, 0, 0);
        NoteWindowDestroyed(hwnd);
        std::erase(ls.paintPending, hwnd);
        break;
    }
    case FocusIn:
    case FocusOut:
        // NotifyPointer: the focus is PointerRoot and the pointer is merely over our window.
        if (ev.xfocus.detail == NotifyPointer) break;
        if (ev.type == FocusOut) ls.keysHeld.reset();
        UpdateActivation();
        break;
    case ClientMessage:
        // A close request from a host, a window manager or any other client.
        if (ev.xclient.message_type == atoms.WM_PROTOCOLS && ev.xclient.format == 32 &&
            static_cast<Atom>(ev.xclient.data.l[0]) == atoms.WM_DELETE_WINDOW)
            Deliver(static_cast<HWND>(ev.xclient.window), WM_CLOSE, 0, 0);
        break;
    case MappingNotify:
        XRefreshKeyboardMapping(&ev.xmapping);
        break;
    default:
        break;
    }
}

// Handles one waiting message: posted messages and input first, then a paint, then a timer tick.
bool DispatchOne(std::optional<Clock::time_point> timersDueBy) {
    if (!ls.posted.empty()) {
        const Message m = ls.posted.front();
        ls.posted.pop_front();
        Deliver(m.hwnd, m.msg, m.wParam, m.lParam);
        return true;
    }
    if (DisplayOpen() && XPending(Dpy()) > 0) {
        XEvent ev;
        XNextEvent(Dpy(), &ev);
        Translate(ev);
        return true;
    }
    if (!ls.paintPending.empty()) {
        const HWND hwnd = ls.paintPending.front();
        ls.paintPending.erase(ls.paintPending.begin());
        Deliver(hwnd, WM_PAINT, 0, 0);
        return true;
    }
    return timersDueBy ? FireOneDueTimer(*timersDueBy) : FireOneDueTimer();
}

// Sleeps until the X connection has data or the next timer is due. False when nothing can ever come.
bool WaitForWork() {
    const std::optional<std::chrono::milliseconds> timer = TimeToNextTimer();
    const int timeoutMs = timer ? static_cast<int>(timer->count()) : -1;
    if (!DisplayOpen()) {
        if (!timer) return false;
        poll(nullptr, 0, timeoutMs);
        return true;
    }
    Display* dpy = Dpy();
    // Events that a reply brought along already wait in Xlib's queue.
    if (XEventsQueued(dpy, QueuedAfterFlush) > 0) return true;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    poll(&fd, 1, timeoutMs);
    return true;
}

}  // namespace

void RunMessageLoop(const std::function<bool()>& keepRunning) {
    while (true) {
        if (ls.quitRequests > 0) {
            --ls.quitRequests;
            return;
        }
        if (!keepRunning()) return;
        if (!DispatchOne(std::nullopt) && !WaitForWork()) return;
    }
}

void QuitMessageLoop() { ++ls.quitRequests; }

void DoEvents() {
    const Clock::time_point now = Clock::now();
    while (DispatchOne(now)) {
    }
    if (DisplayOpen()) XFlush(Dpy());
}

void PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsOwnWindow(hwnd)) {
        // Another client's window understands a close request only.
        if (msg == WM_CLOSE) SendMessageA(hwnd, msg, wParam, lParam);
        return;
    }
    ls.posted.push_back({hwnd, msg, wParam, lParam});
}

void InvalidateWindow(HWND hwnd) {
    if (std::find(ls.paintPending.begin(), ls.paintPending.end(), hwnd) == ls.paintPending.end())
        ls.paintPending.push_back(hwnd);
}

std::int16_t CurrentShiftState() { return ls.shiftState; }

int VirtualKeyFromKeysym(unsigned long keysym) { return LookUpKey(By::Keysym, keysym); }

}  // namespace platform
