// The full-screen viewer under window managers with a panel layer: it covers their task bars and docks.
#include "desktop_gl/desktop.h"

namespace desktoptest {
namespace {

using testsupport::Child;
using testsupport::Screenshot;

constexpr unsigned long kDockColour = 0xFF00FF;   // a colour the panorama never shows
constexpr int kDockHeight = 30;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A dock along the bottom edge, as a panel program makes one: dock type, its strut reserved.
Rect MakeDock(const Connection& c) {
    Display* dpy = c.dpy();
    const Rect r{0, c.height() - kDockHeight, c.width(), kDockHeight};
    const Window dock =
        XCreateSimpleWindow(dpy, c.root(), r.x, r.y, static_cast<unsigned>(r.width), kDockHeight, 0, 0, kDockColour);
    const Atom dockType = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(dpy, dock, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dockType), 1);
    // left, right, top, bottom, then the start and end of each edge's strip.
    const long strut[12] = {0, 0, 0, kDockHeight, 0, 0, 0, 0, 0, 0, 0, c.width() - 1};
    XChangeProperty(dpy, dock, XInternAtom(dpy, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 12);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = r.x;
    hints.y = r.y;
    hints.width = r.width;
    hints.height = r.height;
    XSetWMNormalHints(dpy, dock, &hints);
    XMapWindow(dpy, dock);
    XSync(dpy, False);
    return r;
}

// IceWM's own task bar, once it shows.
Rect TaskBar(const Connection& c) {
    Display* dpy = c.dpy();
    Window bar = 0;
    testsupport::WaitFor(
        [&] {
            bar = FindBelow(dpy, c.root(), [&](Window w) {
                XClassHint cls{};
                if (!XGetClassHint(dpy, w, &cls)) return false;
                const bool isBar = cls.res_class && std::string(cls.res_class) == "TaskBar";
                XFree(cls.res_name);
                XFree(cls.res_class);
                return isBar;
            });
            return Viewable(dpy, bar);
        },
        10000ms);
    XWindowAttributes a{};
    int x = 0, y = 0;
    Window child;
    if (!bar || !XGetWindowAttributes(dpy, bar, &a) || !XTranslateCoordinates(dpy, bar, c.root(), 0, 0, &x, &y, &child))
        return {};
    return {x, y, a.width, a.height};
}

Screenshot GrabScreen(const Connection& c, const Rect& r) {
    return testsupport::Grab(c.dpy(), c.root(), r.x, r.y, r.width, r.height);
}

// The window with the input focus lies in the viewer's window.
bool FocusLiesIn(Display* dpy, Window client) {
    Window focus;
    int revert;
    XGetInputFocus(dpy, &focus, &revert);
    return focus == client || FindBelow(dpy, client, [&](Window w) { return w == focus; }) != 0;
}

class UnderWindowManager : public ::testing::TestWithParam<const char*> {};

TEST_P(UnderWindowManager, FullScreenViewerCoversThePanel) {
    const std::string wm = GetParam();
    if (!testsupport::WindowManager::Installed(wm)) GTEST_SKIP() << wm << " is not installed";
    testsupport::PrivateXvfb server;
    ASSERT_TRUE(server.Running());
    Connection screen(server.DisplayName());   // keeps the server from resetting between clients
    ASSERT_NE(screen.dpy(), nullptr);
    testsupport::WindowManager manager(wm, server.DisplayName());
    ASSERT_TRUE(manager.Running()) << wm << " did not start";

    // IceWM brings its task bar; elsewhere a panel program's dock stands in.
    const Rect panel = wm == "icewm" ? TaskBar(screen) : MakeDock(screen);
    ASSERT_GT(panel.width, 0) << "no panel showed";
    ASSERT_GE(panel.y + panel.height, screen.height() - 1) << "the panel lies along the bottom edge";
    Screenshot before;
    ASSERT_TRUE(testsupport::WaitFor([&] {
        before = GrabScreen(screen, panel);
        return Share(before, [&](int x, int y) { return before.At(x, y) != 0; }) > 0.5;   // drawn
    }));

    testsupport::TempDir prefix;
    Child viewer(testsupport::ProgramPath(), {"/s"},
                 {{"DISPLAY", server.DisplayName()}, {"TAVIRMO_PREFIX", prefix.path()}});
    Window client = 0;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            client = FindByName(screen.dpy(), kCaption);
            XWindowAttributes a;
            return Viewable(screen.dpy(), client) && XGetWindowAttributes(screen.dpy(), client, &a) &&
                   a.width == screen.width() && a.height == screen.height();
        },
        30000ms))
        << "the viewer never covered the screen";
    // Activated long since: the viewer holds the focus, and its quality notice, which a timer hides
    // five seconds after the load, is gone (a timer ticks only once no input or focus change waits).
    ASSERT_TRUE(testsupport::WaitFor([&] { return FocusLiesIn(screen.dpy(), client); }, 10000ms));
    ASSERT_TRUE(testsupport::WaitFor([&] { return NoticeHidden(screen.dpy(), client); }, 20000ms));

    // Where the panel was, the viewer's picture: hardly a pixel of the panel's look is left.
    Screenshot after;
    const auto panelLeft = [&] {
        return Share(after, [&](int x, int y) { return after.At(x, y) == before.At(x, y); });
    };
    const bool covered = testsupport::WaitFor(
        [&] {
            after = GrabScreen(screen, panel);
            return !after.Empty() && panelLeft() < 0.1;
        },
        10000ms);
    EXPECT_TRUE(covered) << panelLeft() * 100 << "% of the panel's pixels still show";
    EXPECT_TRUE(viewer.Running()) << viewer.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Desktops, UnderWindowManager, ::testing::Values("icewm", "openbox"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace desktoptest
