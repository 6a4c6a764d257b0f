// "/P" with whatever window ID a host gives: a plain client window, a window manager's frame (what
// `xdotool selectwindow` names), or the root window, which is no host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/xserver.h"

using namespace std::chrono_literals;
using testsupport::Child;
using testsupport::ChildrenOf;

namespace {

// The client window's size, which the panel must match exactly.
constexpr int kHostWidth = 240, kHostHeight = 180;

// Ignores every X error, so queries on windows that vanish meanwhile just fail.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Gives 0 when XQueryTree fails. The child list is freed because only the parent is used.
Window ParentOf(Display* dpy, Window w) {
    Window root, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count) && children) XFree(children);
    return parent;
}

// The clients the window manager lists.
std::vector<long> ManagedClients(Display* dpy) {
    return testsupport::PropertyLongs(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST");
}

// Gives 0 unless _NET_WM_PID holds exactly one value.
long PidOf(Display* dpy, Window w) {
    const std::vector<long> pid = testsupport::PropertyLongs(dpy, w, "_NET_WM_PID");
    return pid.size() == 1 ? pid[0] : 0;
}

// The top-level windows of the process that show, in a window manager's frame or not.
std::vector<Window> ShownTopLevelsOf(Display* dpy, long pid) {
    std::vector<Window> out;
    for (Window top : ChildrenOf(dpy, DefaultRootWindow(dpy))) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, top, &a) || a.map_state != IsViewable) continue;
        std::vector<Window> candidates = {top};
        for (Window inFrame : ChildrenOf(dpy, top)) {
            candidates.push_back(inFrame);
            for (Window inContainer : ChildrenOf(dpy, inFrame)) candidates.push_back(inContainer);
        }
        for (Window w : candidates)
            if (PidOf(dpy, w) == pid) out.push_back(w);
    }
    return out;
}

class PreviewHost : public ::testing::TestWithParam<const char*> {};

// Runs once per window manager and is skipped when that manager is not installed.
TEST_P(PreviewHost, PanelGoesIntoTheClientWhetherTheHostNamesItOrItsFrame) {
    const std::string wm = GetParam();
    if (!testsupport::WindowManager::Installed(wm)) GTEST_SKIP() << wm << " is not installed";
    testsupport::PrivateXvfb server;
    ASSERT_TRUE(server.Running());
    Display* dpy = XOpenDisplay(server.DisplayName().c_str());
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler(IgnoreErrors);   // the program's windows come and go
    testsupport::WindowManager manager(wm, server.DisplayName());
    ASSERT_TRUE(manager.Running()) << wm << " did not start";

    const Window root = DefaultRootWindow(dpy);
    const Window host = XCreateSimpleWindow(dpy, root, 100, 100, kHostWidth, kHostHeight, 0, 0, 0x00FF00);
    XStoreName(dpy, host, "host");
    XMapWindow(dpy, host);
    Window frame = 0;
    ASSERT_TRUE(testsupport::WaitFor([&] {
        // Walks up from the host to its last ancestor below the root. The host counts as framed
        // once that ancestor differs from it and the host shows at its own size.
        for (Window w = host; w != 0 && w != root; w = ParentOf(dpy, w)) frame = w;
        XWindowAttributes a;
        return frame != host && XGetWindowAttributes(dpy, host, &a) && a.map_state == IsViewable &&
               a.width == kHostWidth && a.height == kHostHeight;
    }, 10000ms)) << "the window manager did not frame the host";

    testsupport::TempDir prefix;
    // The frame's ID is given first, then the client's. In both runs the panel must land inside
    // the client window.
    for (const Window given : {frame, host}) {
        SCOPED_TRACE(given == frame ? "the frame's ID" : "the client's ID");
        const std::vector<long> managedBefore = ManagedClients(dpy);
        // The window ID is passed in decimal after "/p".
        Child program(testsupport::ProgramPath(), {"/p", std::to_string(given)},
                      {{"DISPLAY", server.DisplayName()}, {"TAVIRMO_PREFIX", prefix.path()}});
        Window picture = 0;
        XWindowAttributes box{};
        ASSERT_TRUE(testsupport::WaitFor([&] {
            const std::vector<Window> inHost = ChildrenOf(dpy, host);
            // The host must have exactly one child, and it must be viewable.
            picture = inHost.size() == 1 ? inHost[0] : 0;
            return picture != 0 && XGetWindowAttributes(dpy, picture, &box) && box.map_state == IsViewable;
        }, 10000ms)) << "the panel never showed in the client window";
        EXPECT_EQ(box.x, 0);
        EXPECT_EQ(box.y, 0);
        EXPECT_EQ(box.width, kHostWidth);
        EXPECT_EQ(box.height, kHostHeight);
        // The panel must not add a managed window or show any top-level of its own; it lives only
        // inside the host.
        EXPECT_EQ(ManagedClients(dpy), managedBefore) << "no new window for the window manager";
        EXPECT_EQ(ShownTopLevelsOf(dpy, program.pid()), std::vector<Window>{}) << "no top-level window shows";
        EXPECT_TRUE(program.Running());

        // A close request to the panel must end the program with status 0 and take the panel out
        // of the host.
        testsupport::SendCloseRequest(dpy, picture);
        EXPECT_EQ(program.Wait(10000ms), 0);
        EXPECT_TRUE(ChildrenOf(dpy, host).empty());
    }
    XCloseDisplay(dpy);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PreviewHost, ::testing::Values("openbox", "icewm"),
                         [](const auto& info) { return std::string(info.param); });

TEST(PreviewHostRoot, TheRootIsNoHostNothingShowsAndTheProgramEnds) {
    testsupport::OtherClient watcher;
    Display* dpy = watcher.dpy();
    // Watching the root's substructure before the program starts queues a MapNotify for any
    // top-level it maps.
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);
    testsupport::TempDir prefix;
    Child program(testsupport::ProgramPath(), {"/p", std::to_string(DefaultRootWindow(dpy))},
                  {{"TAVIRMO_PREFIX", prefix.path()}});
    EXPECT_EQ(program.Wait(10000ms), 0) << program.Stderr();
    // Syncing after the program exits gathers every pending event, so the count below covers the
    // program's whole run.
    XSync(dpy, False);
    int mapped = 0;
    while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        mapped += ev.type == MapNotify;
    }
    EXPECT_EQ(mapped, 0) << "a window showed";
}

}  // namespace
