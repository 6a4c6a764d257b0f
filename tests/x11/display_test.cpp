// The connection: the error trap, window-manager detection, and what happens when the server is gone.
#include "x11/layer_fixture.h"

#include <memory>

namespace x11test {
namespace {

using testsupport::Child;
using testsupport::PrivateXvfb;

// A window id these tests use as naming no window, so requests on it fail with BadWindow.
constexpr Window kNoSuchWindow = 0x1FFFFFF0;

class DisplayTest : public LayerTest {};

TEST_F(DisplayTest, TrapReportsTheErrorOfARequestMadeInsideIt) {
    platform::ErrorTrap trap;
    XWindowAttributes attrs;
    // XGetWindowAttributes waits for a reply, so its BadWindow error has come back before the trap
    // is asked.
    XGetWindowAttributes(platform::Dpy(), kNoSuchWindow, &attrs);
    EXPECT_TRUE(trap.Failed());
    EXPECT_EQ(trap.ErrorCode(), BadWindow);
}

TEST_F(DisplayTest, TrapWithoutFailureStaysClean) {
    platform::ErrorTrap trap;
    XWindowAttributes attrs;
    XGetWindowAttributes(platform::Dpy(), platform::Root(), &attrs);
    EXPECT_FALSE(trap.Failed());
    EXPECT_EQ(trap.ErrorCode(), 0);
}

TEST_F(DisplayTest, NestedTrapsKeepTheirOwnErrors) {
    platform::ErrorTrap outer;
    XMapWindow(platform::Dpy(), kNoSuchWindow);  // fails inside the outer trap only
    {
        platform::ErrorTrap inner;
        XWindowAttributes attrs;
        XGetWindowAttributes(platform::Dpy(), platform::Root(), &attrs);
        // The inner round trip brings the outer request's error back while the inner trap is set,
        // yet the error is still charged to the outer trap.
        EXPECT_FALSE(inner.Failed());
    }
    EXPECT_EQ(outer.ErrorCode(), BadWindow);
}

TEST_F(DisplayTest, ErrorsOutsideATrapAreDroppedAndNeverEndTheProgram) {
    XMapWindow(platform::Dpy(), kNoSuchWindow);
    XDestroyWindow(platform::Dpy(), kNoSuchWindow);
    // The sync makes both errors arrive with no trap set; the test only gets further if they are
    // dropped, because Xlib's default error handler ends the process.
    XSync(platform::Dpy(), False);
    // An error made before a trap was set does not show up in it.
    XUnmapWindow(platform::Dpy(), kNoSuchWindow);
    platform::ErrorTrap trap;
    // The error of the one-way unmap is still pending here and must not be counted by a trap made
    // after that request.
    EXPECT_FALSE(trap.Failed());
}

TEST_F(DisplayTest, AnErrorOfATrapThatWasNeverAskedReachesNoLaterTrap) {
    {
        platform::ErrorTrap unasked;
        XMapWindow(platform::Dpy(), kNoSuchWindow);  // its error comes back after the trap is gone
    }
    platform::ErrorTrap later;
    XWindowAttributes attrs;
    XGetWindowAttributes(platform::Dpy(), platform::Root(), &attrs);
    // This round trip reads the error left by the finished trap; that error belongs to no trap and
    // is dropped.
    EXPECT_FALSE(later.Failed());
    XMapWindow(platform::Dpy(), kNoSuchWindow);
    // Asking for the code takes in the error of the one-way map made inside this trap, with no
    // explicit sync in the test.
    EXPECT_EQ(later.ErrorCode(), BadWindow) << "a one-way request of its own still counts";
}

TEST_F(DisplayTest, AtomsAreInternedOnce) {
    const platform::AtomTable& atoms = platform::Atoms();
    // With only-if-exists True, XInternAtom returns None for a name nobody interned, so a match
    // shows the atom exists and has the table's value.
    EXPECT_EQ(atoms.WM_DELETE_WINDOW, XInternAtom(platform::Dpy(), "WM_DELETE_WINDOW", True));
    EXPECT_EQ(atoms._NET_WM_STATE_FULLSCREEN, XInternAtom(platform::Dpy(), "_NET_WM_STATE_FULLSCREEN", True));
    // The same reference on each call shows there is a single table.
    EXPECT_EQ(&atoms, &platform::Atoms());
}

TEST_F(DisplayTest, WindowManagerIsSeenOnlyWhenItsCheckWindowNamesItself) {
    testsupport::OtherClient wm;
    Display* dpy = wm.dpy();
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Window root = DefaultRootWindow(dpy);
    Window self = wm.MakeWindow(0, 0, 1, 1, false);
    EXPECT_FALSE(platform::HaveWindowManager());
    // The root names a check window, and that window must name itself in the same property; only
    // the root's half is set here.
    XChangeProperty(dpy, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&self), 1);
    XSync(dpy, False);
    EXPECT_FALSE(platform::HaveWindowManager()) << "the check window does not name itself yet";
    XChangeProperty(dpy, self, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&self), 1);
    XSync(dpy, False);
    EXPECT_TRUE(platform::HaveWindowManager());
    // Removing the root's half ends the detection again, even though the check window still names
    // itself.
    XDeleteProperty(dpy, root, check);
    XSync(dpy, False);
    EXPECT_FALSE(platform::HaveWindowManager());
}

TEST(DisplayProcess, NoServerMeansOpenDisplayFails) {
    // Display 1999 has no server (and no socket) here.
    Child child(SelfPath(), HelperArgs(), {{"TAVIRMO_X11_HELPER", "open"}, {"DISPLAY", ":1999"}});
    // Status 3 is the helper's answer when it cannot open the display, which keeps that case apart
    // from a crash or an unknown mode.
    EXPECT_EQ(child.Wait(), 3) << child.Stderr();
}

TEST(DisplayProcess, LosingTheServerEndsTheProgramAtOnceWithStatusZero) {
    auto server = std::make_unique<PrivateXvfb>();
    ASSERT_TRUE(server->Running());
    Child child(SelfPath(), HelperArgs(), {{"TAVIRMO_X11_HELPER", "loop"}, {"DISPLAY", server->DisplayName()}});
    // Ready once its loop has run the timer a few times.
    ASSERT_TRUE(testsupport::WaitFor([&] { return child.Stderr().find("ready") != std::string::npos; }))
        << child.Stderr();
    server.reset();  // the server goes away under the running loop
    EXPECT_EQ(child.Wait(), 0) << "a signal shows as 128 + its number; stderr: " << child.Stderr();
}

}  // namespace
}  // namespace x11test
