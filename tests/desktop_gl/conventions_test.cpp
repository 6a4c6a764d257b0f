// What desktops expect of every top-level window: the process and machine it belongs to, and hints
// that a window manager honours.
#include <unistd.h>

#include <algorithm>

#include "desktop_gl/desktop.h"

namespace desktoptest {
namespace {

using testsupport::Child;

// Reads WM_CLIENT_MACHINE as text. The result is empty when the property is absent or holds no
// value. The value buffer is freed whenever Xlib filled it, even if the call reported failure.
std::string ClientMachine(Display* dpy, Window w) {
    XTextProperty text{};
    std::string out;
    if (XGetWMClientMachine(dpy, w, &text) && text.value) out.assign(reinterpret_cast<char*>(text.value), text.nitems);
    if (text.value) XFree(text.value);
    return out;
}

// The buffer is zeroed and gethostname gets one byte less than its size, so a name cut short at
// 255 bytes still ends in a terminating zero.
std::string HostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// Both the /s and /c modes must name their process and machine. Each run gets a fresh prefix
// folder, so scratch files of one mode never meet the other's.
TEST(Conventions, ViewerAndSettingsWindowsNameTheirProcessAndMachine) {
    const char* display = getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    // A separate client reads the properties, the way a window manager or pager sees them.
    Connection other(display);
    for (const char* mode : {"/s", "/c"}) {
        SCOPED_TRACE(mode);
        testsupport::TempDir prefix;
        Child program(testsupport::ProgramPath(), {mode}, {{"TAVIRMO_PREFIX", prefix.path()}});
        Window window = 0;
        ASSERT_TRUE(testsupport::WaitFor(
            [&] {
                window = FindByName(other.dpy(), kCaption);
                return Viewable(other.dpy(), window);
            },
            30000ms));
        // _NET_WM_PID must hold exactly one value, equal to the child's pid.
        EXPECT_EQ(PropertyLongs(other.dpy(), window, "_NET_WM_PID"), std::vector<long>{program.pid()});
        EXPECT_EQ(ClientMachine(other.dpy(), window), HostName());
        // The child is killed before the next mode starts, so FindByName cannot return the
        // previous mode's window, which has the same caption.
        program.Kill();
    }
}

// IceWM honours the settings window's hints as they stand; openbox offers a minimise and a maximise
// button to every window of normal or dialog type whatever its hints say.
TEST(Conventions, SettingsWindowMayOnlyBeMovedAndClosed) {
    if (!testsupport::WindowManager::Installed("icewm")) GTEST_SKIP() << "icewm is not installed";
    // A private server lets icewm be the only window manager without disturbing whatever runs on
    // DISPLAY.
    testsupport::PrivateXvfb server;
    ASSERT_TRUE(server.Running());
    // Opened before the manager starts and held for the whole test.
    Connection screen(server.DisplayName());
    testsupport::WindowManager manager("icewm", server.DisplayName());
    ASSERT_TRUE(manager.Running());
    testsupport::TempDir prefix;
    Child program(testsupport::ProgramPath(), {"/c"},
                  {{"DISPLAY", server.DisplayName()}, {"TAVIRMO_PREFIX", prefix.path()}});
    Display* dpy = screen.dpy();
    std::vector<long> actions;
    // The list is cleared on every attempt, so actions read from a window that has since gone are
    // not kept. The wait ends only once the manager has published a non-empty
    // _NET_WM_ALLOWED_ACTIONS on the viewable window.
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            const Window window = FindByName(dpy, kCaption);
            actions.clear();
            if (Viewable(dpy, window)) actions = PropertyLongs(dpy, window, "_NET_WM_ALLOWED_ACTIONS");
            return !actions.empty();
        },
        30000ms));
    // Interns the action name, creating the atom if needed, and looks for it among the longs. A
    // name the manager never listed simply yields false.
    const auto allowed = [&](const char* action) {
        return std::find(actions.begin(), actions.end(), static_cast<long>(XInternAtom(dpy, action, False))) !=
               actions.end();
    };
    EXPECT_TRUE(allowed("_NET_WM_ACTION_MOVE"));
    EXPECT_TRUE(allowed("_NET_WM_ACTION_CLOSE"));
    // A window that may only be moved and closed must offer none of these four actions.
    for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                               "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(allowed(action)) << action;
}

}  // namespace
}  // namespace desktoptest
