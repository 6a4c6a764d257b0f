/*
 * Test helpers that drive an X server from outside. They cover small Xlib queries and messages, a
 * second client connection, a temporary keyboard remap, a private Xvfb started with -displayfd,
 * child processes whose standard error goes to a temporary file, and a window manager run under a
 * fresh home. Child underlies WindowManager, which starts the manager through it and keeps a
 * TempDir as that manager's home; the TempDir member is built before the constructor body, so its
 * path exists when the child's environment is assembled. Helpers that change server state end with
 * XSync so the request has reached the server before the test goes on.
 */
#include "support/xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

// The predicate is checked before the clock, so with a zero timeout it is checked exactly once;
// Child::Running relies on that.
bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (predicate()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
}

// The protocol atom goes in the first data word and the timestamp in the second; with an empty
// event mask XSendEvent delivers the event only to the client that created the target window.
void SendProtocolMessage(Display* dpy, Window target, const char* protocol) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = target;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, protocol, False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, target, False, NoEventMask, &ev);
    XSync(dpy, False);
}

void SetXftDpi(Display* dpy, double dpi) {
    const Window root = DefaultRootWindow(dpy);
    // Zero removes the whole RESOURCE_MANAGER property, not only the Xft.dpi line; any other value
    // replaces it with one line, so other resources on the root are dropped.
    if (dpi == 0) {
        XDeleteProperty(dpy, root, XA_RESOURCE_MANAGER);
    } else {
        // std::to_string prints six decimals, so 96 becomes "Xft.dpi:\t96.000000\n".
        const std::string text = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        XChangeProperty(dpy, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    }
    XSync(dpy, False);
}

std::vector<Window> ChildrenOf(Display* dpy, Window w) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    // The list is copied only when the query succeeds and returns an array; a childless or
    // vanished window gives an empty vector, and the Xlib array is freed either way.
    if (XQueryTree(dpy, w, &root, &parent, &children, &count) && children) out.assign(children, children + count);
    if (children) XFree(children);
    return out;
}

std::vector<long> PropertyLongs(Display* dpy, Window w, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> out;
    // Reads up to 65536 32-bit units from offset 0 in any type; format 8 or 16 data gives an empty
    // vector. Xlib returns 32-bit items as longs, one per long, which the copy relies on.
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1 << 16, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32)
        out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return out;
}

OtherClient::OtherClient() {
    dpy_ = XOpenDisplay(nullptr);
    // XOpenDisplay(nullptr) uses $DISPLAY; throwing makes a test without a server fail here
    // instead of on a null display later.
    if (!dpy_) throw std::runtime_error("no X display for the second client");
}

OtherClient::~OtherClient() {
    if (dpy_) XCloseDisplay(dpy_);
}

Window OtherClient::MakeWindow(int x, int y, int width, int height, bool map) {
    Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), x, y, width, height, 0, 0, 0x808080);
    // Structure events are selected before mapping so MapNotify cannot be missed; the loop blocks
    // on this window's structure events and discards the others until the map is reported.
    XSelectInput(dpy_, w, StructureNotifyMask | FocusChangeMask);
    if (map) {
        XMapWindow(dpy_, w);
        XEvent ev;
        do {
            XWindowEvent(dpy_, w, StructureNotifyMask, &ev);
        } while (ev.type != MapNotify);
    }
    XSync(dpy_, False);
    return w;
}

void OtherClient::TakeFocus(Window w) {
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    XSync(dpy_, False);
    // Returns after the default ten-second deadline whether or not the focus arrived.
    WaitFor([&] {
        Window focus;
        int revert;
        XGetInputFocus(dpy_, &focus, &revert);
        return focus == w;
    });
}

// Saves the keycode's whole row, however many columns per keycode the server uses, then writes a
// row of the same width with only the new sym in the first column and NoSymbol elsewhere, so
// shifted and group columns no longer give the old symbols.
KeyRemap::KeyRemap(Display* dpy, KeyCode code, KeySym sym) : dpy_(dpy), code_(code) {
    int perCode = 0;
    KeySym* old = XGetKeyboardMapping(dpy_, code_, 1, &perCode);
    old_.assign(old, old + perCode);
    XFree(old);
    std::vector<KeySym> now(old_.size(), NoSymbol);
    now[0] = sym;
    XChangeKeyboardMapping(dpy_, code_, static_cast<int>(now.size()), now.data(), 1);
    XSync(dpy_, False);
}

KeyRemap::~KeyRemap() {
    XChangeKeyboardMapping(dpy_, code_, static_cast<int>(old_.size()), old_.data(), 1);
    XSync(dpy_, False);
}

// Scans from the highest keycode down; a code counts as unused when every column of its row is
// NoSymbol. The 0 returned when none is found lies below any keycode, since the minimum is at
// least 8.
KeyCode UnusedKeycode(Display* dpy) {
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(dpy, &minCode, &maxCode);
    for (int code = maxCode; code >= minCode; --code) {
        int perCode = 0;
        KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(code), 1, &perCode);
        const bool empty = std::all_of(syms, syms + perCode, [](KeySym k) { return k == NoSymbol; });
        XFree(syms);
        if (empty) return static_cast<KeyCode>(code);
    }
    return 0;
}

// Tries _NET_WM_NAME as UTF8_STRING first, at most 1024 units; with format 8 the count is the byte
// count. WM_NAME is consulted only when that does not match, so a window matches on either name.
static bool CaptionEquals(Display* dpy, Window w, const std::string& caption) {
    Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool equal = false;
    if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        equal = std::string(reinterpret_cast<char*>(data), count) == caption;
        XFree(data);
        if (equal) return true;
    }
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        equal = caption == name;
        XFree(name);
    }
    return equal;
}

// Only direct children of the root are searched, in stacking order from the bottom, so a window
// reparented into a manager's frame is not among them.
Window OtherClient::FindByCaption(const std::string& caption) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        if (CaptionEquals(dpy_, children[i], caption)) found = children[i];
    if (children) XFree(children);
    return found;
}

PrivateXvfb::PrivateXvfb(const std::vector<std::string>& extraArgs) {
    // The server picks a free display number itself and writes it to the pipe once it listens
    // (-displayfd), so two test programs starting servers at once never share or steal one.
    int ready[2];
    // Without a pipe the object keeps pid -1, so Running() is false and the destructor does
    // nothing.
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    pid_ = fork();
    if (pid_ == 0) {
        fcntl(ready[1], F_SETFD, 0);  // the server inherits the writing end
        // Output is silenced; the display number comes through the pipe.
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        // _exit keeps the forked copy of the test from running atexit handlers or flushing the
        // parent's stdio buffers; 127 marks a failed exec.
        _exit(127);
    }
    // The parent drops its writing end so read reports end of file once the server, the last
    // writer, exits.
    close(ready[1]);
    // The number ends with a newline; end of file means the server gave up.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // A failed fork (pid -1) skips the loop. Otherwise it stops on a newline, end of file, a poll
    // error or time-out, or the 30-second deadline; pieces such as "1" then "2\n" are joined by
    // appending.
    while (pid_ > 0 && number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{ready[0], POLLIN, 0};
        char buf[16];
        ssize_t n = 0;
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
            (n = read(ready[0], buf, sizeof buf)) <= 0)
            break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    close(ready[0]);
    if (pid_ > 0 && number.find('\n') != std::string::npos) {
        // Keeps what precedes the first newline, so "12\n" becomes ":12".
        name_ = std::string(":").append(number, 0, number.find('\n'));
        return;
    }
    // No number in time: the server is stopped and reaped so no stray process or zombie remains,
    // and pid -1 marks the object as not running.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

PrivateXvfb::~PrivateXvfb() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

Child::Child(const std::string& exe, const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& env) {
    // mkstemp rewrites the X's in place, so tmpl then holds the real path; the file is opened
    // before fork so the child inherits it as standard error.
    char tmpl[] = "/tmp/tavirmo-child-XXXXXX";
    int fd = mkstemp(tmpl);
    stderrPath_ = tmpl;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fd, 2);
        // An empty value unsets the variable instead of setting it empty; all other variables are
        // inherited.
        for (auto& [k, v] : env) {
            if (v.empty())
                unsetenv(k.c_str());
            else
                setenv(k.c_str(), v.c_str(), 1);
        }
        std::vector<std::string> all = {exe};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // execv does not search PATH, so exe must be a path; it is also passed as argv[0].
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(fd);
}

Child::~Child() {
    if (Running()) Kill();
    // The captured file goes with the object, so Stderr must be read before destruction.
    unlink(stderrPath_.c_str());
}

// Once reaped the status is cached, as a second waitpid on the pid would fail. A signal death maps
// to 128 + signal, e.g. SIGKILL (9) gives 137; a time-out returns -1 and leaves the child for a
// later Wait.
int Child::Wait(std::chrono::milliseconds timeout) {
    if (reaped_) return status_;
    bool done = WaitFor(
        [&] {
            int st;
            pid_t r = waitpid(pid_, &st, WNOHANG);
            if (r == pid_) {
                reaped_ = true;
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return true;
            }
            return false;
        },
        timeout);
    return done ? status_ : -1;
}

bool Child::Running() {
    if (reaped_ || pid_ <= 0) return false;
    // Polls waitpid once; an exit found here is reaped and cached, so later calls return false
    // without asking again.
    return Wait(0ms) == -1;
}

void Child::Kill() {
    if (reaped_ || pid_ <= 0) return;
    // SIGKILL cannot be caught or ignored; Wait then reaps the child so it leaves no zombie.
    kill(pid_, SIGKILL);
    Wait();
}

std::string Child::Stderr() {
    // Reads the file as it stands; a running child may add more, so later calls can return longer
    // text.
    std::ifstream in(stderrPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ProgramPath() { return TAVIRMO_EXE; }

TempDir::TempDir() {
    char tmpl[] = "/tmp/tavirmo-test-XXXXXX";
    // mkdtemp creates the folder with mode 0700 and rewrites the template in place.
    path_ = mkdtemp(tmpl);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing in a destructor; a failed removal is
    // ignored.
    std::filesystem::remove_all(path_, ec);
}

namespace {

// Returns the first executable named program in the PATH folders, in order, or an empty string.
// Unset PATH falls back to /usr/bin:/bin, and empty entries are skipped.
std::string OnPath(const std::string& program) {
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + program;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The window a window manager names in _NET_SUPPORTING_WM_CHECK on w, 0 when none.
Window SupportingWmCheck(Display* dpy, Window w) {
    const std::vector<long> named = PropertyLongs(dpy, w, "_NET_SUPPORTING_WM_CHECK");
    // Only a property of exactly one 32-bit item counts; missing, empty or longer ones give 0.
    return named.size() == 1 ? static_cast<Window>(named[0]) : 0;
}

// Returning 0 drops errors such as BadWindow for a destroyed check or probe window, where Xlib's
// default handler would end the process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool WindowManager::Installed(const std::string& program) { return !OnPath(program).empty(); }

WindowManager::WindowManager(const std::string& program, const std::string& display) {
    const std::string exe = OnPath(program);
    if (exe.empty()) return;
    // HOME and the XDG folders point into home_; the XDG subfolders are not created here.
    process_ = std::make_unique<Child>(exe, std::vector<std::string>{},
                                       std::vector<std::pair<std::string, std::string>>{
                                           {"DISPLAY", display},
                                           {"HOME", home_.path()},
                                           {"XDG_CONFIG_HOME", home_.path() + "/config"},
                                           {"XDG_DATA_HOME", home_.path() + "/data"},
                                           {"XDG_CACHE_HOME", home_.path() + "/cache"}});
    Display* dpy = XOpenDisplay(display.c_str());
    // Without a connection ready_ stays false; the started manager is still killed when process_
    // is destroyed.
    if (!dpy) return;
    // The check window may be gone again between the two reads while the manager starts.
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    const Window root = DefaultRootWindow(dpy);
    ready_ = WaitFor(
        [&] {
            const Window check = SupportingWmCheck(dpy, root);
            // The root names a check window and that window must name itself; a stale root
            // property left by an earlier manager fails the second read.
            return check != 0 && SupportingWmCheck(dpy, check) == check;
        },
        20000ms);
    // Announced is not yet managing: a window mapped now must come into a frame of the manager's. A map
    // made while the manager still starts up may be missed, so each probe gets a while, then another.
    const auto managed = [&](Window probe) {
        return WaitFor(
            [&] {
                Window r, parent = 0, *children = nullptr;
                unsigned count = 0;
                if (XQueryTree(dpy, probe, &r, &parent, &children, &count) && children) XFree(children);
                // A parent other than the root means the manager has reparented the probe into a
                // frame; a failed query leaves parent 0, which counts as unmanaged.
                return parent != 0 && parent != root;
            },
            1000ms);
    };
    // Each probe waits up to a second and new probes follow until one is managed or 20 seconds
    // pass; a manager that starts managing after 2.5 s is caught by the third probe.
    const auto deadline = std::chrono::steady_clock::now() + 20000ms;
    bool managing = false;
    while (ready_ && !managing && std::chrono::steady_clock::now() < deadline) {
        const Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(dpy, probe);
        managing = managed(probe);
        // The probe is destroyed and synced before the next is made, so no probe outlives the
        // loop.
        XDestroyWindow(dpy, probe);
        XSync(dpy, False);
    }
    ready_ = managing;
    // The previous handler is restored before the connection closes, so later X errors reach it
    // again.
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    // A manager that exited during the waits makes the result false even after a managed probe.
    ready_ = ready_ && process_->Running();
}

}  // namespace testsupport
