// Helpers for tests that need the X server, a second client or the program as a separate process.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/xlib.h"
#include <X11/extensions/XTest.h>

namespace testsupport {

using namespace std::chrono_literals;

// Polls the predicate every few milliseconds until it holds or the time is up. The default deadline is
// one that only a hang misses, however loaded the machine.
bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 10000ms);

// Sends a WM_PROTOCOLS client message (WM_DELETE_WINDOW, WM_TAKE_FOCUS, ...) to a window, as a window
// manager or a host would, and waits until the server has it.
void SendProtocolMessage(Display* dpy, Window target, const char* protocol);
inline void SendCloseRequest(Display* dpy, Window target) { SendProtocolMessage(dpy, target, "WM_DELETE_WINDOW"); }

// Sets or (dpi 0) removes the Xft.dpi resource of the server, which decides the program's twips per pixel.
void SetXftDpi(Display* dpy, double dpi);

// The children of a window, bottom of the stacking order first; none for a window that is gone.
std::vector<Window> ChildrenOf(Display* dpy, Window w);

// A property of 32-bit items (CARDINAL, WINDOW, ATOM, ...) as any client reads it; empty when it is not there.
std::vector<long> PropertyLongs(Display* dpy, Window w, const char* name);

// A second, independent connection to $DISPLAY (another client), closed on destruction.
class OtherClient {
public:
    OtherClient();
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;
    Display* dpy() const { return dpy_; }
    // An override-redirect-free top-level window of this client, mapped if asked.
    Window MakeWindow(int x, int y, int width, int height, bool map = true);
    // Gives this client's window the input focus and waits until the server reports it.
    void TakeFocus(Window w);
    // The first top-level window whose WM_NAME or _NET_WM_NAME equals the caption, 0 when none.
    Window FindByCaption(const std::string& caption);

private:
    Display* dpy_ = nullptr;
};

// Gives a keycode another keysym (no Shift) for as long as it lives, as another keyboard layout would;
// the old keysyms come back on destruction. Every client hears of the change.
class KeyRemap {
public:
    KeyRemap(Display* dpy, KeyCode code, KeySym sym);
    ~KeyRemap();
    KeyRemap(const KeyRemap&) = delete;
    KeyRemap& operator=(const KeyRemap&) = delete;

private:
    Display* dpy_;
    KeyCode code_;
    std::vector<KeySym> old_;
};

// A keycode that the keyboard leaves without any keysym, 0 when there is none.
KeyCode UnusedKeycode(Display* dpy);

// A private X server (Xvfb) on a display number it picks itself, 1024 x 768 unless the extra arguments
// give another screen, stopped on destruction, for tests that need a server of their own (without GLX,
// for example).
class PrivateXvfb {
public:
    explicit PrivateXvfb(const std::vector<std::string>& extraArgs = {});
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;
    const std::string& DisplayName() const { return name_; }
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The program (or any executable) as a child process, its standard error captured.
class Child {
public:
    Child(const std::string& exe, const std::vector<std::string>& args,
          const std::vector<std::pair<std::string, std::string>>& env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Waits for the exit; returns the exit status, 128 + signal for a signal, -1 on time-out.
    int Wait(std::chrono::milliseconds timeout = 10000ms);
    bool Running();
    void Kill();
    std::string Stderr();   // what it wrote to standard error so far
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
    bool reaped_ = false;
    std::string stderrPath_;
};

// The program built by this tree.
std::string ProgramPath();

// A fresh, empty folder for TAVIRMO_PREFIX and other scratch files, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A window manager (icewm, openbox, ...) on a display, with a fresh home of its own so that no user
// configuration plays a part; stopped on destruction.
class WindowManager {
public:
    // Whether the program is on the PATH.
    static bool Installed(const std::string& program);
    WindowManager(const std::string& program, const std::string& display);
    // True once it runs, has announced itself on the root window (_NET_SUPPORTING_WM_CHECK) and manages
    // the windows that are mapped.
    bool Running() const { return ready_; }

private:
    TempDir home_;
    std::unique_ptr<Child> process_;
    bool ready_ = false;
};

}  // namespace testsupport
