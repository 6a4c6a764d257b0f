// Close requests: WM_DELETE_WINDOW from any client becomes WM_CLOSE, on child windows too.
#include "x11/layer_fixture.h"

namespace x11test {
namespace {

class CloseTest : public LayerTest {};

TEST_F(CloseTest, EveryWindowAdvertisesDeleteWindow) {
    HWND top = Make(0, 0, 0, 200, 100);
    HWND child = Make(top, 5, 5, 50, 40);
    // The sync puts the protocols of both our windows on the server before the second connection
    // reads them.
    XSync(platform::Dpy(), False);
    testsupport::OtherClient other;
    const Atom deleteWindow = XInternAtom(other.dpy(), "WM_DELETE_WINDOW", False);
    for (HWND hwnd : {top, child}) {
        Atom* protocols = nullptr;
        int count = 0;
        ASSERT_TRUE(XGetWMProtocols(other.dpy(), hwnd, &protocols, &count));
        // Counting instead of searching also catches the atom being listed twice; Xlib allocates
        // the list, which is why it is freed with XFree.
        EXPECT_EQ(std::count(protocols, protocols + count, deleteWindow), 1);
        XFree(protocols);
    }
}

TEST_F(CloseTest, DeleteWindowFromAnotherClientToAChildArrivesAsCloseAndDestroysNothing) {
    HWND top = Make(0, 0, 0, 200, 100);
    HWND child = Make(top, 5, 5, 50, 40);
    testsupport::OtherClient host;
    testsupport::SendCloseRequest(host.dpy(), child);
    ASSERT_TRUE(PumpUntil([&] { return !SeenOf(platform::WM_CLOSE).empty(); }));
    const auto closes = SeenOf(platform::WM_CLOSE);
    ASSERT_EQ(closes.size(), 1u);
    // The request names the child, so exactly one WM_CLOSE arrives, for the child, and none is
    // passed on to the top-level form.
    EXPECT_EQ(closes[0].hwnd, child);
    EXPECT_TRUE(SeenOf(platform::WM_CLOSE, top).empty());
    EXPECT_TRUE(platform::IsWindow(child)) << "a close request is answered by the procedure, not a destroy";
}

TEST_F(CloseTest, OtherClientMessagesAreNotCloseRequests) {
    HWND top = Make(0, 0, 0, 200, 100);
    testsupport::OtherClient other;
    testsupport::SendProtocolMessage(other.dpy(), top, "WM_TAKE_FOCUS");
    // Settle waits until the other client's message has been read and handled, so an empty log
    // here means it was ignored, not that it is late.
    Settle();
    EXPECT_TRUE(SeenOf(platform::WM_CLOSE).empty());
}

TEST_F(CloseTest, CloseSentToAnotherClientsWindowReachesItAsDeleteWindow) {
    testsupport::OtherClient host;
    Window theirs = host.MakeWindow(0, 0, 100, 100, false);
    // The target is another client's X window cast to HWND, so the close can only reach it as a
    // ClientMessage through the server.
    platform::SendMessageA(static_cast<HWND>(theirs), platform::WM_CLOSE, 0, 0);
    XFlush(platform::Dpy());
    XEvent ev;
    ASSERT_TRUE(testsupport::WaitFor([&] { return XCheckTypedWindowEvent(host.dpy(), theirs, ClientMessage, &ev); }));
    // In a WM_PROTOCOLS message the first data long carries the protocol atom, and it must match
    // the atom the receiving client interns.
    EXPECT_EQ(static_cast<Atom>(ev.xclient.data.l[0]), XInternAtom(host.dpy(), "WM_DELETE_WINDOW", False));
}

}  // namespace
}  // namespace x11test
