// A user at the keyboard, for the password dialogs: another client that waits until a window with the
// given caption shows and holds the input focus, then types into it through XTest.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/xlib.h"
#include "support/xserver.h"

namespace passwordtest {

// A step of what the typist does: a text typed key by key, one key by its keysym, a close request
// sent to the dialog as a window manager would, or a wait until the condition holds (it is asked on
// the typist's thread, so it reads only what is safe to read from there).
struct Step {
    std::u32string text;
    KeySym key = NoSymbol;
    bool closeRequest = false;
    std::function<bool()> until;
};
inline Step Text(std::u32string text) { return {std::move(text), NoSymbol, false, {}}; }
inline Step Key(KeySym key) { return {{}, key, false, {}}; }
inline Step Until(std::function<bool()> condition) { return {{}, NoSymbol, false, std::move(condition)}; }
inline const Step kCloseRequest = {{}, NoSymbol, true, {}};
inline const Step kTab = Key(XK_Tab);
inline const Step kEnter = Key(XK_Return);
inline const Step kEscape = Key(XK_Escape);
inline const Step kBackspace = Key(XK_BackSpace);

// What the typist saw of the dialog before it typed.
struct DialogSeen {
    Window window = 0;
    Window transientFor = 0;
    long iconWidth = 0, iconHeight = 0;   // of _NET_WM_ICON, 0 when it has none
};

class Typist {
public:
    Typist(std::string caption, std::vector<Step> script);
    ~Typist();  // waits until the typist is done
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;

    // Waits until the typist is done; what it saw (window 0 when no such dialog came in time).
    DialogSeen Finish();

private:
    void Run();
    void TypeKeysym(Display* dpy, KeySym sym);

    std::string caption_;
    std::vector<Step> script_;
    DialogSeen seen_;
    std::vector<KeyCode> remapped_;  // spare keys given keysyms the keyboard map lacked
    std::thread thread_;
};

// Keysyms that carry the character: Latin-1 as it stands, others by their Unicode keysym unless a
// legacy one is given.
KeySym KeysymOf(char32_t ch);

}  // namespace passwordtest
