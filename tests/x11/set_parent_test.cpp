// Windows of other clients: SetParent into a host, GetClientRect, IsWindow, and a host that vanishes.
#include "x11/layer_fixture.h"

#include "platform/cursor.h"
#include "platform/gl.h"

namespace x11test {
namespace {

// A window's parent and position as another connection reports them. The values -1 and 0 stay in
// place wherever the server query fails.
struct Placement {
    Window parent = 0;
    int x = -1, y = -1;
};

// Queries through the given display, usually the other client's, so the answer reflects what the
// server holds rather than what our layer believes.
Placement PlacementSeenBy(Display* dpy, Window w) {
    Placement p;
    Window root, *children = nullptr;
    unsigned count = 0;
    // XQueryTree returns nonzero on success. The child list is not used but has to be freed with
    // XFree when it is present.
    if (XQueryTree(dpy, w, &root, &p.parent, &children, &count) && children) XFree(children);
    XWindowAttributes attrs;
    if (XGetWindowAttributes(dpy, w, &attrs)) {
        p.x = attrs.x;
        p.y = attrs.y;
    }
    return p;
}

class SetParentTest : public LayerTest {};

TEST_F(SetParentTest, PictureMovesIntoTheHostAndBackKeepingItsPosition) {
    testsupport::OtherClient host;
    Window hostWindow = host.MakeWindow(10, 10, 200, 150);
    HWND form = Make(0, 0, 0, 300, 200);
    HWND picture = Make(form, 5, 7, 50, 40);
    platform::ShowWindow(picture, true);

    platform::RECT rect;
    // A foreign window ID is passed straight in as an HWND. The expected rectangle is the host's
    // 200 by 150 size from MakeWindow, with its origin at 0,0.
    ASSERT_TRUE(platform::GetClientRect(static_cast<HWND>(hostWindow), &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 200);
    EXPECT_EQ(rect.bottom, 150);

    EXPECT_EQ(platform::SetParent(picture, static_cast<HWND>(hostWindow)), form);
    // Flushes our connection so the host's connection can see the reparenting.
    XSync(platform::Dpy(), False);
    Placement inHost = PlacementSeenBy(host.dpy(), picture);
    EXPECT_EQ(inHost.parent, hostWindow);
    // The 5,7 offset given at Make is kept inside the new parent.
    EXPECT_EQ(inHost.x, 5);
    EXPECT_EQ(inHost.y, 7);
    EXPECT_FALSE(platform::OwnTopLevel(picture)) << "it sits in another client's window now";

    // SetParent returns the previous parent, here the host window.
    EXPECT_EQ(platform::SetParent(picture, form), static_cast<HWND>(hostWindow));
    XSync(platform::Dpy(), False);
    Placement back = PlacementSeenBy(host.dpy(), picture);
    EXPECT_EQ(back.parent, static_cast<Window>(form));
    EXPECT_EQ(back.x, 5);
    EXPECT_EQ(back.y, 7);
    // Back under the form, its top-level is the form again.
    EXPECT_EQ(platform::OwnTopLevel(picture), form);
}

TEST_F(SetParentTest, HostThatVanishesMakesIsWindowFalseAndNothingFails) {
    testsupport::OtherClient host;
    Window hostWindow = host.MakeWindow(10, 10, 200, 150);
    const auto hostHandle = static_cast<HWND>(hostWindow);
    HWND form = Make(0, 0, 0, 300, 200);
    HWND picture = Make(form, 0, 0, 50, 40);
    ASSERT_NE(platform::SetParent(picture, hostHandle), 0);
    EXPECT_TRUE(platform::IsWindow(hostHandle));
    EXPECT_TRUE(platform::IsWindow(picture));

    // XDestroyWindow also destroys every subwindow, so the picture's ID stops existing at the
    // server.
    XDestroyWindow(host.dpy(), hostWindow);  // takes our picture with it
    // Syncs the host's connection so the destruction has reached the server before IsWindow asks
    // about it.
    XSync(host.dpy(), False);
    EXPECT_FALSE(platform::IsWindow(hostHandle));
    EXPECT_FALSE(platform::IsWindow(picture));
    // The layer learns of the loss only through its event loop, so the test pumps until the
    // picture is no longer counted as its own.
    ASSERT_TRUE(PumpUntil([&] { return !platform::IsOwnWindow(picture); }));

    // Everything the program may still do with the two handles: errors are trapped or dropped.
    platform::RECT rect;
    // Every call below names a dead window. Each one is expected either to fail with its empty
    // result or to do nothing, without ending the process.
    EXPECT_FALSE(platform::GetClientRect(hostHandle, &rect));
    EXPECT_EQ(platform::SetParent(picture, form), 0);
    EXPECT_EQ(platform::SetParent(form, hostHandle), 0);
    platform::MoveWindow(picture, 1, 2, 3, 4);
    platform::ShowWindow(hostHandle, true);
    platform::SetWindowCaption(hostHandle, "gone");
    EXPECT_EQ(platform::GetWindowCaption(hostHandle), "");
    EXPECT_FALSE(platform::SetWindowPos(hostHandle, platform::HWND_TOPMOST, 0, 0, 0, 0, 0));
    EXPECT_EQ(platform::SetFocus(picture), 0);
    platform::SendMessageA(hostHandle, platform::WM_CLOSE, 0, 0);
    platform::DestroyWindow(picture);
    // Sent directly through Xlib, so it will cause a protocol error. Settle lets that error
    // arrive, and the last check expects the program still to be running.
    XMapWindow(platform::Dpy(), hostWindow);  // a raw request outside any trap
    Settle();
    EXPECT_TRUE(platform::IsWindow(form)) << "the program goes on";
}

// The attributes are zero-initialised, so a failed query reads as false.
bool OverrideRedirect(Display* dpy, Window w) {
    XWindowAttributes attrs{};
    XGetWindowAttributes(dpy, w, &attrs);
    return attrs.override_redirect;
}

TEST_F(SetParentTest, FrameStandsForItsClientAndThePictureStaysOutOfTheWindowManagersHands) {
    // A window manager's frame as a host names it: a frame with a decoration strip above the client,
    // which carries WM_STATE.
    testsupport::OtherClient wm;
    Display* other = wm.dpy();
    const Window frame = wm.MakeWindow(10, 10, 220, 180);
    // The client sits at y 20 inside a 220 by 180 frame, leaving a 20-pixel strip above it.
    const Window client = XCreateSimpleWindow(other, frame, 0, 20, 200, 150, 0, 0, 0);
    // WM_STATE data as ICCCM lays it out: the state (1, NormalState) and then no icon window.
    const long normalState[2] = {1, 0};
    const Atom wmState = XInternAtom(other, "WM_STATE", False);
    XChangeProperty(other, client, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(normalState), 2);
    XMapWindow(other, client);
    XSync(other, False);

    HWND form = Make(0, 0, 0, 300, 200);
    HWND picture = Make(form, 0, 0, 50, 40);
    platform::ShowWindow(picture, true);
    platform::RECT rect;
    // The frame is named as the host, but the rectangle reported is the client's 200 by 150, not
    // the frame's.
    ASSERT_TRUE(platform::GetClientRect(static_cast<HWND>(frame), &rect));
    EXPECT_EQ(rect.right, 200) << "the client's size, not the frame's";
    EXPECT_EQ(rect.bottom, 150);

    EXPECT_EQ(platform::SetParent(picture, static_cast<HWND>(frame)), form);
    XSync(platform::Dpy(), False);
    // The picture goes inside the client that carries WM_STATE, not directly inside the frame.
    EXPECT_EQ(PlacementSeenBy(other, picture).parent, client);
    EXPECT_TRUE(OverrideRedirect(other, picture)) << "in another client's window";

    // SetParent returns the real previous parent, the client, not the frame handle that was given.
    EXPECT_EQ(platform::SetParent(picture, form), static_cast<HWND>(client));
    XSync(platform::Dpy(), False);
    EXPECT_EQ(PlacementSeenBy(other, picture).parent, static_cast<Window>(form));
    // override_redirect is cleared again once the picture is back under our own form.
    EXPECT_FALSE(OverrideRedirect(other, picture)) << "back home";
}

TEST_F(SetParentTest, IsWindowIsFalseForHandlesThatNameNoWindow) {
    // The root's ID among them: the desktop is no window a picture can be put into.
    const auto root = static_cast<HWND>(platform::Root());
    // The handle zero, all bits set, a large ID, and the root window.
    for (HWND h : {HWND{0}, HWND{-1}, HWND{0x1FFFFFF0}, root}) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(platform::IsWindow(h));
    }
    HWND form = Make(0, 0, 0, 300, 200);
    HWND picture = Make(form, 5, 7, 50, 40);
    // The rectangle is preset to non-zero values, and only the return value is checked.
    platform::RECT rect{1, 2, 3, 4};
    EXPECT_FALSE(platform::GetClientRect(root, &rect));
    EXPECT_EQ(platform::SetParent(picture, root), 0);
    // A rejected SetParent leaves the picture under the form.
    EXPECT_EQ(PlacementSeenBy(platform::Dpy(), picture).parent, static_cast<Window>(form));
}

}  // namespace
}  // namespace x11test
