/*
 * Plays a keyboard user against a dialog from a separate X client on its own thread. The
 * constructor starts Run. Run waits up to 10 s for a viewable, focused window with the caption,
 * records its window, transient-for and icon size in seen_, then plays the script in order.
 * Characters without a key are put on spare keycodes, which are cleared once the dialog is gone.
 * Finish and the destructor join the thread, so seen_ is read only after Run has ended.
 */
#include "password/typist.h"


#include <chrono>

namespace passwordtest {

using namespace std::chrono_literals;

namespace {

// Code points that map to a legacy keysym, checked before the Latin-1 and Unicode rules in
// KeysymOf.
constexpr KeySym kLegacy[][2] = {
    {0x015F, XK_scedilla}, {0x015E, XK_Scedilla}, {0x011F, XK_gbreve},
    {0x011E, XK_Gbreve},   {0x0131, XK_idotless}, {0x0130, XK_Iabovedot},
};

bool HasFocus(Display* dpy, Window w) {
    Window focus;
    int revert;
    XGetInputFocus(dpy, &focus, &revert);
    return focus == w;
}

bool Viewable(Display* dpy, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

}  // namespace

// Printable ASCII and 0xA0–0xFF are their own keysyms. Anything else, control characters included,
// gets the Unicode form; for example U+0101 becomes 0x01000101.
KeySym KeysymOf(char32_t ch) {
    for (const auto& [codePoint, sym] : kLegacy)
        if (codePoint == ch) return sym;
    if ((ch >= 0x20 && ch <= 0x7E) || (ch >= 0xA0 && ch <= 0xFF)) return ch;
    return 0x01000000 | ch;
}

Typist::Typist(std::string caption, std::vector<Step> script)
    : caption_(std::move(caption)), script_(std::move(script)), thread_([this] { Run(); }) {}

Typist::~Typist() {
    if (thread_.joinable()) thread_.join();
}

DialogSeen Typist::Finish() {
    if (thread_.joinable()) thread_.join();
    return seen_;
}

void Typist::TypeKeysym(Display* dpy, KeySym sym) {
    KeyCode code = XKeysymToKeycode(dpy, sym);
    // Keycode 0 means no key in the current map produces the keysym.
    if (code == 0) {
        // Put the keysym on a spare key until the dialog is gone: the program reads the keyboard map
        // when it handles the key, which may be later than the key was typed.
        code = testsupport::UnusedKeycode(dpy);
        // The keysym goes in both columns, so the key gives it with or without Shift.
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(dpy, code, 2, both, 1);
        // Syncing puts the new mapping on the server before any fake key event uses it.
        XSync(dpy, False);
        remapped_.push_back(code);
    }
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(dpy, code, 1, &per);
    // Shift is held only when the keysym sits in the second column and not the first. A spare key
    // with the keysym in both columns is typed unshifted.
    const bool shifted = per > 1 && syms[0] != sym && syms[1] == sym;
    XFree(syms);
    const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
    if (shifted) XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
    XSync(dpy, False);
}

void Typist::Run() {
    testsupport::OtherClient client;
    Display* dpy = client.dpy();
    Window dialog = 0;
    const bool ready = testsupport::WaitFor(
        [&] {
            dialog = client.FindByCaption(caption_);
            return dialog != 0 && Viewable(dpy, dialog) && HasFocus(dpy, dialog);
        },
        10000ms);
    // On timeout the script is not played, and seen_.window stays 0.
    if (!ready) return;
    seen_.window = dialog;
    XGetTransientForHint(dpy, dialog, &seen_.transientFor);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* icon = nullptr;
    // Only the first two 32-bit items, width and height, are asked for. Xlib returns format-32
    // data as an array of long.
    if (XGetWindowProperty(dpy, dialog, XInternAtom(dpy, "_NET_WM_ICON", False), 0, 2, False, XA_CARDINAL, &type,
                           &format, &count, &after, &icon) == Success &&
        icon && format == 32 && count == 2) {
        seen_.iconWidth = reinterpret_cast<long*>(icon)[0];
        seen_.iconHeight = reinterpret_cast<long*>(icon)[1];
    }
    if (icon) XFree(icon);
    for (const Step& step : script_) {
        // The wait's result is not checked, so the step goes on after a timeout.
        if (step.until) testsupport::WaitFor(step.until, 10000ms);
        if (step.closeRequest) testsupport::SendCloseRequest(dpy, dialog);
        if (step.key != NoSymbol) TypeKeysym(dpy, step.key);
        for (char32_t ch : step.text) TypeKeysym(dpy, KeysymOf(ch));
    }
    if (remapped_.empty()) return;
    // Mappings are cleared only after the dialog's caption is gone, waiting up to 20 s, because
    // the program may read the map late.
    testsupport::WaitFor([&] { return client.FindByCaption(caption_) == 0; }, 20000ms);
    for (KeyCode code : remapped_) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(dpy, code, 2, none, 1);
    }
    XSync(dpy, False);
}

}  // namespace passwordtest
