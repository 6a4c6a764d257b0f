// Top-level windows as other clients and window managers see them: captions, decorations, size
// hints, full screen, task bar, icon, background, stacking.
#include "x11/layer_fixture.h"

#include <array>

namespace x11test {
namespace {

// Reads a property as another client sees it.
struct Property {
    // None and 0 remain in place when the property is absent.
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;
    // Filled only for format 32, just as bytes is filled only for format 8. Format 16 data is left
    // out.
    std::vector<long> longs;  // format 32
};

class WindowHintsTest : public LayerTest {
protected:
    // Syncs our connection first so the other client reads our latest change. The length argument
    // 1 << 16 is counted in 32-bit units.
    Property Read(Window w, const char* name) {
        Property p;
        Display* dpy = other_.dpy();
        XSync(platform::Dpy(), False);
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1 << 16, False, AnyPropertyType, &p.type,
                           &p.format, &count, &after, &data);
        if (!data) return p;
        if (p.format == 8) p.bytes.assign(data, data + count);
        // For format 32, Xlib returns an array of C long with one item per long, even where long
        // is 64 bits, so the cast reads each item in turn.
        if (p.format == 32) p.longs.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        XFree(data);
        return p;
    }
    bool HasState(Window w, const char* state) {
        // The atom is widened to long so it can be compared with the entries of the format-32
        // list.
        const long atom = static_cast<long>(XInternAtom(other_.dpy(), state, False));
        const Property p = Read(w, "_NET_WM_STATE");
        return std::find(p.longs.begin(), p.longs.end(), atom) != p.longs.end();
    }
    std::string Text(const Property& p) { return std::string(p.bytes.begin(), p.bytes.end()); }

    testsupport::OtherClient other_;
};

TEST_F(WindowHintsTest, CaptionIsWmNameAndUtf8NetWmName) {
    HWND hwnd = Make(0, 0, 0, 100, 100);
    struct Case {
        std::string utf8;
        std::string wmName;
        Atom wmNameType;
    };
    // The first case is plain ASCII. The second is Latin-1 text, which WM_NAME gets as Latin-1
    // bytes of type STRING. The third has characters outside Latin-1, so WM_NAME keeps the UTF-8
    // bytes under type UTF8_STRING.
    const Case cases[] = {
        {"Tavirmo Ekran Koruyucusu", "Tavirmo Ekran Koruyucusu", XA_STRING},
        {"Caf\xC3\xA9", "Caf\xE9", XA_STRING},  // Latin-1 in WM_NAME
        {"Ekran \xC3\x96nizleme \xC4\x9E", "Ekran \xC3\x96nizleme \xC4\x9E",
         XInternAtom(other_.dpy(), "UTF8_STRING", False)},  // beyond Latin-1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        platform::SetWindowCaption(hwnd, c.utf8);
        const Property net = Read(hwnd, "_NET_WM_NAME");
        EXPECT_EQ(net.type, XInternAtom(other_.dpy(), "UTF8_STRING", False));
        EXPECT_EQ(Text(net), c.utf8);
        const Property wm = Read(hwnd, "WM_NAME");
        EXPECT_EQ(wm.type, c.wmNameType);
        EXPECT_EQ(Text(wm), c.wmName);
        EXPECT_EQ(platform::GetWindowCaption(hwnd), c.utf8);
    }
    // The other client can find the window by its last UTF-8 caption.
    EXPECT_EQ(other_.FindByCaption("Ekran \xC3\x96nizleme \xC4\x9E"), static_cast<Window>(hwnd));
}

TEST_F(WindowHintsTest, BorderlessAndFixedSingleWindows) {
    HWND borderless = Make(0, 0, 0, 100, 100);
    platform::SetWindowBorder(borderless, platform::Border::None, true);
    Property motif = Read(borderless, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.longs.size(), 3u);
    // Item 0 is the flags word. Bit 2 says that the decorations item, item 2, is valid, and a
    // decorations value of 0 asks for none.
    EXPECT_EQ(motif.longs[0] & 2, 2) << "decorations are given";
    EXPECT_EQ(motif.longs[2], 0) << "none";

    HWND fixed = Make(0, 0, 0, 300, 200);
    platform::SetWindowBorder(fixed, platform::Border::FixedSingle, false);
    motif = Read(fixed, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.longs.size(), 3u);
    // A caption bar with the system menu and the close box; neither a minimise nor a maximise box.
    constexpr long kFunctionsGiven = 1, kResize = 2, kMove = 4, kMinimise = 8, kMaximise = 16, kClose = 32;
    constexpr long kDecorAll = 1, kTitle = 8, kMenu = 16, kMinimiseBox = 32, kMaximiseBox = 64;
    EXPECT_EQ(motif.longs[2] & (kTitle | kMenu), kTitle | kMenu);
    // A decorations value with kDecorAll set would turn the other bits into exclusions, so that
    // bit has to stay clear along with both boxes.
    EXPECT_EQ(motif.longs[2] & (kDecorAll | kMinimiseBox | kMaximiseBox), 0) << "no minimise or maximise box";
    EXPECT_EQ(motif.longs[0] & kFunctionsGiven, kFunctionsGiven);
    EXPECT_EQ(motif.longs[1] & (kMove | kClose), kMove | kClose);
    EXPECT_EQ(motif.longs[1] & (kResize | kMinimise | kMaximise), 0);
    // A resize to 320 by 240 has to move both the minimum and the maximum, as the four checks
    // below show.
    platform::MoveWindow(fixed, 0, 0, 320, 240);
    XSync(platform::Dpy(), False);
    XSizeHints hints{};
    long supplied;
    // Read through the other connection, just as a window manager would read it.
    ASSERT_TRUE(XGetWMNormalHints(other_.dpy(), fixed, &hints, &supplied));
    EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize)) << "the user cannot resize it";
    EXPECT_EQ(hints.min_width, 320);
    EXPECT_EQ(hints.max_width, 320);
    EXPECT_EQ(hints.min_height, 240);
    EXPECT_EQ(hints.max_height, 240);
}

TEST_F(WindowHintsTest, FullScreenWithoutAWindowManagerCoversTheScreen) {
    HWND hwnd = Make(0, 30, 40, 100, 100);
    platform::SetFullScreen(hwnd, true);
    EXPECT_TRUE(HasState(hwnd, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_TRUE(HasState(hwnd, "_NET_WM_STATE_ABOVE")) << "mapped above panels and docks";
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    // With no window manager running, the window itself is moved to 0,0 and resized to the whole
    // screen.
    XGetGeometry(other_.dpy(), hwnd, &root, &x, &y, &w, &h, &border, &depth);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(static_cast<int>(w), DisplayWidth(other_.dpy(), DefaultScreen(other_.dpy())));
    EXPECT_EQ(static_cast<int>(h), DisplayHeight(other_.dpy(), DefaultScreen(other_.dpy())));
    platform::SetFullScreen(hwnd, false);
    EXPECT_FALSE(HasState(hwnd, "_NET_WM_STATE_FULLSCREEN"));
}

TEST_F(WindowHintsTest, AHeldSurfaceTakesItsGeometryOnTheServerOnlyOnceItsWindowIsShown) {
    const HWND top = Make(0, 0, 0, 200, 150);
    const HWND surface = Make(top, 0, 0, 1, 1);
    const HWND plain = Make(top, 0, 0, 1, 1);
    // From here on, moves of the surface are recorded but not sent to the server while its
    // top-level is hidden.
    platform::HoldGeometryWhileHidden(surface);
    // Syncs our connection and then reads the geometry the server holds, through the other client.
    auto onServer = [&](HWND h) {
        XSync(platform::Dpy(), False);
        XWindowAttributes a{};
        XGetWindowAttributes(other_.dpy(), static_cast<Window>(h), &a);
        return std::array<int, 4>{a.x, a.y, a.width, a.height};
    };
    platform::MoveWindow(surface, 10, 20, 120, 90);
    platform::MoveWindow(plain, 10, 20, 120, 90);
    platform::RECT r;
    ASSERT_TRUE(platform::GetClientRect(surface, &r));
    EXPECT_EQ(r.right, 120) << "the program sees the size at once";
    EXPECT_EQ(r.bottom, 90);
    EXPECT_EQ(onServer(plain), (std::array<int, 4>{10, 20, 120, 90}));
    // The server keeps the 0,0,1,1 geometry from Make even though the program already reports 120
    // by 90.
    EXPECT_EQ(onServer(surface), (std::array<int, 4>{0, 0, 1, 1})) << "held while the window is hidden";

    platform::ShowWindow(top, true);
    // Showing the top-level sends the held 10,20,120,90 geometry.
    EXPECT_EQ(onServer(surface), (std::array<int, 4>{10, 20, 120, 90}));
    platform::MoveWindow(surface, 0, 0, 60, 40);
    EXPECT_EQ(onServer(surface), (std::array<int, 4>{0, 0, 60, 40})) << "while shown, at once";
}

TEST_F(WindowHintsTest, SkipTaskbarTogglesAndKeepsOtherStates) {
    HWND hwnd = Make(0, 0, 0, 100, 100);
    platform::SetSkipTaskbar(hwnd, true);
    // The flags leave position, size and activation alone, so the call only adds the ABOVE state.
    platform::SetWindowPos(hwnd, platform::HWND_TOPMOST, 0, 0, 0, 0,
                           platform::SWP_NOMOVE | platform::SWP_NOSIZE | platform::SWP_NOACTIVATE);
    EXPECT_TRUE(HasState(hwnd, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(HasState(hwnd, "_NET_WM_STATE_ABOVE"));
    platform::SetSkipTaskbar(hwnd, false);
    EXPECT_FALSE(HasState(hwnd, "_NET_WM_STATE_SKIP_TASKBAR"));
    // Clearing skip-taskbar removes only that entry, and the ABOVE state stays in the list.
    EXPECT_TRUE(HasState(hwnd, "_NET_WM_STATE_ABOVE"));
}

TEST_F(WindowHintsTest, IconIsArgbWithItsSize) {
    HWND hwnd = Make(0, 0, 0, 100, 100);
    // Two pixels of three bytes each: red, green, blue.
    const unsigned char rgb[2 * 1 * 3] = {0x10, 0x20, 0x30, 0xFF, 0x80, 0x00};
    platform::SetWindowIcon(hwnd, 2, 1, rgb);
    const Property icon = Read(hwnd, "_NET_WM_ICON");
    EXPECT_EQ(icon.type, XA_CARDINAL);
    // Width and height, then one ARGB value for each of the two pixels.
    ASSERT_EQ(icon.longs.size(), 4u);
    EXPECT_EQ(icon.longs[0], 2);
    EXPECT_EQ(icon.longs[1], 1);
    // The first pixel, 10 20 30 in hex, gets full alpha FF and becomes 0xFF102030.
    EXPECT_EQ(static_cast<unsigned long>(icon.longs[2]) & 0xFFFFFFFFUL, 0xFF102030UL);  // Xlib widens 32-bit items with sign
    EXPECT_EQ(static_cast<unsigned long>(icon.longs[3]) & 0xFFFFFFFFUL, 0xFFFF8000UL);
}

TEST_F(WindowHintsTest, WindowIsMadeWithItsBackgroundColour) {
    const HWND hwnd = platform::CreateWindowX(0, 10, 10, 40, 30, Recorder, 0x336699);
    made_.push_back(hwnd);
    platform::ShowWindow(hwnd, true);
    XSync(platform::Dpy(), False);
    XImage* image = XGetImage(other_.dpy(), hwnd, 0, 0, 40, 30, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // Reads the centre pixel and masks it to 24 bits of RGB.
    EXPECT_EQ(XGetPixel(image, 20, 15) & 0xFFFFFF, 0x336699UL) << "painted at the map, before any paint of ours";
    XDestroyImage(image);
}

TEST_F(WindowHintsTest, TopLevelWindowsNameTheirProcessAndMachine) {
    const HWND top = Make(0, 0, 0, 100, 100);
    const HWND child = Make(top, 0, 0, 10, 10);
    // _NET_WM_PID holds exactly one item, our process ID.
    EXPECT_EQ(Read(top, "_NET_WM_PID").longs, std::vector<long>{getpid()});
    char host[256] = {};
    // Passing one byte less than the buffer keeps a terminating zero even if the name is
    // truncated.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(Text(Read(top, "WM_CLIENT_MACHINE")), host);
    // Only the top-level carries _NET_WM_PID.
    EXPECT_TRUE(Read(child, "_NET_WM_PID").longs.empty()) << "a child window is no client of its own";
}

TEST_F(WindowHintsTest, BackgroundColourIsWhatTheServerPaints) {
    HWND hwnd = Make(0, 10, 10, 40, 30);
    platform::ShowWindow(hwnd, true);
    platform::SetBackgroundColor(hwnd, 0x336699);
    XSync(platform::Dpy(), False);
    XImage* image = XGetImage(other_.dpy(), hwnd, 0, 0, 40, 30, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 20, 15) & 0xFFFFFF, 0x336699UL);
    XDestroyImage(image);
    // Clears the background again and settles before the fixture tears down.
    platform::SetBackgroundNone(hwnd);
    Settle();
}

TEST_F(WindowHintsTest, TopmostShowKeepsPlaceSizeAndFocus) {
    testsupport::OtherClient focusOwner;
    Window theirs = focusOwner.MakeWindow(0, 0, 300, 300);
    focusOwner.TakeFocus(theirs);
    HWND hwnd = Make(0, 20, 30, 120, 90);
    const platform::UINT flags = platform::SWP_NOSIZE | platform::SWP_NOMOVE | platform::SWP_NOACTIVATE |
                                 platform::SWP_SHOWWINDOW;  // 83
    // Pins the combined flag value, so the test fails if the platform constants change.
    ASSERT_EQ(flags, 83u);
    EXPECT_TRUE(platform::SetWindowPos(hwnd, platform::HWND_TOPMOST, 0, 0, 0, 0, flags));
    ASSERT_TRUE(PumpUntil([&] { return platform::IsWindowVisible(hwnd); }));
    XSync(platform::Dpy(), False);
    XWindowAttributes attrs;
    XGetWindowAttributes(other_.dpy(), hwnd, &attrs);
    EXPECT_EQ(attrs.map_state, IsViewable);
    EXPECT_EQ(attrs.x, 20);
    EXPECT_EQ(attrs.y, 30);
    EXPECT_EQ(attrs.width, 120);
    EXPECT_EQ(attrs.height, 90);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    // XQueryTree lists the root's children from bottom to top, so the last entry is the window
    // stacked highest.
    XQueryTree(other_.dpy(), DefaultRootWindow(other_.dpy()), &root, &parent, &children, &count);
    ASSERT_GT(count, 0u);
    EXPECT_EQ(children[count - 1], static_cast<Window>(hwnd)) << "on top of the stack";
    XFree(children);
    Settle();
    Window focus;
    int revert;
    XGetInputFocus(other_.dpy(), &focus, &revert);
    // The show did not take focus from the other client.
    EXPECT_EQ(focus, theirs) << "SWP_NOACTIVATE";
    // Returns focus to the pointer for the tests that follow.
    XSetInputFocus(platform::Dpy(), PointerRoot, RevertToPointerRoot, CurrentTime);
}

}  // namespace
}  // namespace x11test
