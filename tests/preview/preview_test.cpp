// The preview: the program started with /P puts its caption panel into a host window of another client,
// gives it back on a close request and ends once the picture is back or the host is gone. The window
// procedure that guards the picture is tested inside a forked copy of this process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/forms.h"
#include "platform/windows.h"
#include "shell/EkranKoruYordam.h"
#include "shell/FrmOnizleme.h"
#include "support/forked.h"
#include "support/screenshot.h"
#include "support/xserver.h"

using namespace std::chrono_literals;
using testsupport::Child;
using testsupport::Forked;
using testsupport::OtherClient;

namespace {

constexpr const char* kCaption = "Tavirmo Ekran Koruyucusu";

constexpr unsigned long kHostGreen = 0x00FF00;   // the pixel value on the 24-bit TrueColor screen

// Xvfb starts afresh whenever its last client leaves, and refuses connections meanwhile; one client stays
// connected while the tests run.
class ServerKeptAlive : public ::testing::Environment {
public:
    void SetUp() override { client_ = std::make_unique<OtherClient>(); }
    void TearDown() override { client_.reset(); }

private:
    std::unique_ptr<OtherClient> client_;
};
[[maybe_unused]] ::testing::Environment* const kServerKeptAlive =
    ::testing::AddGlobalTestEnvironment(new ServerKeptAlive);

// --- the program as a separate process ---------------------------------------------------------

class Preview : public ::testing::Test {
protected:
    std::unique_ptr<Child> StartProgram(const std::vector<std::string>& args) {
        return std::make_unique<Child>(testsupport::ProgramPath(), args,
                                       std::vector<std::pair<std::string, std::string>>{
                                           {"TAVIRMO_PREFIX", prefix_.path()}});
    }
    std::unique_ptr<Child> StartPreview(Window host) { return StartProgram({"/p", std::to_string(host)}); }

    // A host in green, a colour the panel never shows (its captions shade from white or red to black).
    Window MakeHost(int x, int y, int width, int height) {
        const Window host = client_.MakeWindow(x, y, width, height);
        XSetWindowBackground(client_.dpy(), host, kHostGreen);
        XClearWindow(client_.dpy(), host);
        XSync(client_.dpy(), False);
        return host;
    }

    // The host's only child window, once the program has put it there.
    Window WaitForPicture(Window host) {
        Window picture = 0;
        testsupport::WaitFor([&] {
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            XQueryTree(client_.dpy(), host, &root, &parent, &children, &count);
            if (count == 1) picture = children[0];
            if (children) XFree(children);
            return picture != 0;
        });
        return picture;
    }

    OtherClient client_;
    testsupport::TempDir prefix_;
};

Window ParentOf(Display* dpy, Window w) {
    Window root, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(dpy, w, &root, &parent, &children, &count);
    if (children) XFree(children);
    return parent;
}

using testsupport::Screenshot;

Screenshot Grab(Display* dpy, Window w, int width, int height) { return testsupport::Grab(dpy, w, 0, 0, width, height); }

bool IsWhiteText(unsigned long c) { return c == 0xFFFFFF; }
bool IsRedText(unsigned long c) { return c == 0xFF0000; }
// Anti-aliased edges of the captions lie between their colour and the black panel.
bool IsPanelColour(unsigned long c) {
    const unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return (r == g && g == b) || (g == 0 && b == 0);
}

struct Count {
    int white = 0, red = 0, foreign = 0, nonBlack = 0;
};
Count CountColours(const Screenshot& shot, int x0, int y0, int x1, int y1) {
    Count n;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const unsigned long c = shot.At(x, y);
            n.white += IsWhiteText(c);
            n.red += IsRedText(c);
            n.foreign += !IsPanelColour(c);
            n.nonBlack += c != 0;
        }
    }
    return n;
}

TEST_F(Preview, PictureCoversTheHostsClientArea) {
    const Window host = MakeHost(20, 30, 100, 80);
    auto program = StartPreview(host);
    const Window picture = WaitForPicture(host);
    ASSERT_NE(picture, 0u);

    // 100 x 80 pixels at 15 twips a pixel are 1500 x 1200 twips, which is the host's client area again.
    XWindowAttributes box;
    ASSERT_TRUE(XGetWindowAttributes(client_.dpy(), picture, &box));
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.width, 100);
    EXPECT_EQ(box.height, 80);
    EXPECT_EQ(box.border_width, 0);
    EXPECT_EQ(box.map_state, IsViewable);

    // The preview window itself stays hidden, with the caption.
    const Window preview = client_.FindByCaption(kCaption);
    ASSERT_NE(preview, 0u);
    XWindowAttributes window;
    ASSERT_TRUE(XGetWindowAttributes(client_.dpy(), preview, &window));
    EXPECT_EQ(window.map_state, IsUnmapped);
    EXPECT_TRUE(program->Running());
}

TEST_F(Preview, PanelShowsItsCaptionsInTheHostsTopLeftCorner) {
    // At 15 twips a pixel the captions lie within 16..~210 x 0..~112 pixels; the web address (red) starts
    // 88 pixels down, below the bottom of an 80-pixel host.
    const struct {
        int width, height;
        bool webAddressShows;
    } hosts[] = {{100, 80, false}, {320, 220, true}};
    for (const auto& h : hosts) {
        SCOPED_TRACE(std::to_string(h.width) + " x " + std::to_string(h.height) + " host");
        const Window host = MakeHost(40, 40, h.width, h.height);
        auto program = StartPreview(host);
        ASSERT_NE(WaitForPicture(host), 0u);

        // The labels are drawn one after another: wait until the last one that shows is there.
        Screenshot shot;
        ASSERT_TRUE(testsupport::WaitFor([&] {
            shot = Grab(client_.dpy(), host, h.width, h.height);
            if (shot.width == 0) return false;
            const Count c = CountColours(shot, 0, 0, shot.width, shot.height);
            return c.white > 20 && (!h.webAddressShows || c.red > 20);
        }));
        // The title and the other white captions sit in the top rows, from 32 pixels in.
        const Count title = CountColours(shot, 0, 0, h.width, std::min(h.height, 80));
        EXPECT_GT(title.white, 20);
        EXPECT_EQ(CountColours(shot, 0, 0, 30, std::min(h.height, 80)).nonBlack, 0);
        // Nothing of the host's green or any other colour: the panel covers the client area.
        const Count all = CountColours(shot, 0, 0, h.width, h.height);
        EXPECT_EQ(all.foreign, 0);
        if (h.webAddressShows) {
            EXPECT_GT(CountColours(shot, 0, 85, h.width, 115).red, 20);
            EXPECT_EQ(CountColours(shot, 0, 0, h.width, 85).red, 0);
            // Beyond the captions the larger panel is plain black.
            EXPECT_EQ(CountColours(shot, 250, 0, h.width, h.height).nonBlack, 0);
            EXPECT_EQ(CountColours(shot, 0, 120, h.width, h.height).nonBlack, 0);
        } else {
            EXPECT_EQ(all.red, 0);
        }
        XDestroyWindow(client_.dpy(), host);
        XSync(client_.dpy(), False);
        EXPECT_EQ(program->Wait(), 0);
    }
}

TEST_F(Preview, PanelRepaintsWhenTheHostIsUncovered) {
    const Window host = MakeHost(60, 60, 200, 150);
    auto program = StartPreview(host);
    ASSERT_NE(WaitForPicture(host), 0u);
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return CountColours(Grab(client_.dpy(), host, 200, 150), 0, 0, 200, 150).white > 0; }));

    // Another window over the host, then gone again: the server clears the uncovered part to the panel's
    // black, and only the program's Paint brings the captions back.
    const Window cover = client_.MakeWindow(50, 50, 220, 170);
    XUnmapWindow(client_.dpy(), cover);
    XSync(client_.dpy(), False);
    Screenshot shot;
    EXPECT_TRUE(testsupport::WaitFor([&] {
        shot = Grab(client_.dpy(), host, 200, 150);
        const Count n = CountColours(shot, 0, 0, 200, 150);
        return n.white > 20 && n.red > 20;
    }));
    EXPECT_EQ(CountColours(shot, 0, 0, 200, 150).foreign, 0);
    XDestroyWindow(client_.dpy(), cover);
    XDestroyWindow(client_.dpy(), host);
    XSync(client_.dpy(), False);
    EXPECT_EQ(program->Wait(), 0);
}

TEST_F(Preview, CloseRequestTakesThePictureBackAndEndsTheProgram) {
    const Window host = MakeHost(20, 30, 100, 80);
    auto program = StartPreview(host);
    const Window picture = WaitForPicture(host);
    ASSERT_NE(picture, 0u);
    const Window preview = client_.FindByCaption(kCaption);
    ASSERT_NE(preview, 0u);
    XSelectInput(client_.dpy(), picture, StructureNotifyMask);
    XSync(client_.dpy(), False);

    testsupport::SendCloseRequest(client_.dpy(), picture);
    EXPECT_EQ(program->Wait(), 0);   // the next tick of the watch ends it

    // The picture went back into the hidden window first; only the end of the program destroyed it.
    std::vector<int> events;
    Window newParent = 0;
    XSync(client_.dpy(), False);
    XEvent ev;
    while (XCheckWindowEvent(client_.dpy(), picture, StructureNotifyMask, &ev)) {
        if (ev.type == ReparentNotify) newParent = ev.xreparent.parent;
        if (ev.type == ReparentNotify || ev.type == DestroyNotify) events.push_back(ev.type);
    }
    EXPECT_EQ(events, (std::vector<int>{ReparentNotify, DestroyNotify}));
    EXPECT_EQ(newParent, preview);

    // The host is left as it was, empty.
    XWindowAttributes attributes;
    EXPECT_TRUE(XGetWindowAttributes(client_.dpy(), host, &attributes));
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(client_.dpy(), host, &root, &parent, &children, &count);
    if (children) XFree(children);
    EXPECT_EQ(count, 0u);
}

TEST_F(Preview, HostGoneOrNeverThereEndsTheProgram) {
    // The host destroyed without a close request.
    {
        const Window host = MakeHost(20, 30, 100, 80);
        auto program = StartPreview(host);
        ASSERT_NE(WaitForPicture(host), 0u);
        XDestroyWindow(client_.dpy(), host);
        XSync(client_.dpy(), False);
        EXPECT_EQ(program->Wait(), 0);
    }
    // No window behind the number (none at all: 0). How many ticks of the watch it takes is counted in a
    // copy of this process below.
    const std::vector<std::string> noHost[] = {{"/p"}, {"/P:42"}, {"/p", "-5"}};
    for (const auto& args : noHost) {
        SCOPED_TRACE(args.back());
        auto program = StartProgram(args);
        EXPECT_EQ(program->Wait(), 0) << program->Stderr();
        EXPECT_EQ(client_.FindByCaption(kCaption), 0u);
    }
}

TEST_F(Preview, FullScreenStartFindsTheHiddenPreviewWindow) {
    const Window host = MakeHost(20, 30, 100, 80);
    auto preview = StartPreview(host);
    ASSERT_NE(WaitForPicture(host), 0u);

    OtherClient watcher;
    XSelectInput(watcher.dpy(), DefaultRootWindow(watcher.dpy()), SubstructureNotifyMask);
    XSync(watcher.dpy(), False);
    auto viewer = StartProgram({"/s"});
    EXPECT_EQ(viewer->Wait(), 0);
    XSync(watcher.dpy(), False);
    int mapped = 0;
    while (XPending(watcher.dpy())) {
        XEvent ev;
        XNextEvent(watcher.dpy(), &ev);
        mapped += ev.type == MapNotify;
    }
    EXPECT_EQ(mapped, 0);
    EXPECT_TRUE(preview->Running());

    XDestroyWindow(client_.dpy(), host);
    XSync(client_.dpy(), False);
    EXPECT_EQ(preview->Wait(), 0);
}

// --- the procedures, in a forked copy of this process ------------------------------------------------

// A window procedure that records what reaches it.
struct Call {
    platform::HWND window = 0;
    platform::UINT message = 0;
    platform::WPARAM wParam = 0;
    platform::LPARAM lParam = 0;
    int count = 0;
};
Call lastCall;
constexpr platform::LRESULT kRecorderResult = -123456789;

platform::LRESULT Recorder(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                           platform::LPARAM lParam) {
    lastCall = {window, message, wParam, lParam, lastCall.count + 1};
    return kRecorderResult;
}
platform::LRESULT OtherProc(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM) { return 0; }

// Counts the ticks of the preview window's watch from now on.
void CountWatchTicks(FrmOnizlemeWindow& form, int& ticks) {
    const auto watch = form.Timer1.OnTimer;
    form.Timer1.OnTimer = [watch, &ticks] {
        ++ticks;
        watch();
    };
}

struct HookReport {
    bool opened = false;
    // Nothing kept: every message stops at the hook.
    platform::LRESULT unhookedResult = -1;
    int unhookedCalls = -1;
    bool attachedAfterUnhookedClose = false;
    // Hooked.
    bool keptIsRecorder = false;
    bool installed = false;
    platform::LRESULT passedResult = 0;
    Call passed;
    Call passedOther;
    // Unhooked twice.
    bool firstRestores = false;
    bool keptCleared = false;
    bool secondLeavesAlone = false;
    // A window that cannot be hooked.
    bool failedHookKeepsNothing = false;
};

TEST(PreviewProcedures, HookPassesEverythingButTheCloseRequestAndUnhooksOnce) {
    using namespace EkranKoruYordam;
    Forked copy([](const testsupport::Channel& channel) {
        HookReport r;
        r.opened = platform::OpenDisplay();
        const platform::HWND window = platform::CreateWindowX(0, 0, 0, 10, 10, &Recorder);
        const platform::HWND elsewhere = platform::CreateWindowX(0, 0, 0, 10, 10, &OtherProc);

        KeptPreviewProc = 0;
        PreviewAttached = true;
        r.unhookedResult = PreviewProc(window, platform::WM_PAINT, 1, 2);
        PreviewProc(window, platform::WM_CLOSE, 0, 0);
        r.unhookedCalls = lastCall.count;
        r.attachedAfterUnhookedClose = PreviewAttached;

        HookPreview(window);
        r.keptIsRecorder = KeptPreviewProc == platform::AddressOf(&Recorder);
        r.installed = platform::GetWindowLongA(window, platform::GWL_WNDPROC) == platform::AddressOf(&PreviewProc);
        r.passedResult = platform::SendMessageA(window, 0x7FFF, -1, -2147483647 - 1);
        r.passed = lastCall;
        PreviewProc(elsewhere, platform::WM_KEYDOWN, 65, 0x001E0001);
        r.passedOther = lastCall;

        UnhookPreview(window);
        r.firstRestores = platform::GetWindowLongA(window, platform::GWL_WNDPROC) == platform::AddressOf(&Recorder);
        r.keptCleared = KeptPreviewProc == 0;
        platform::SetWindowLongA(window, platform::GWL_WNDPROC, platform::AddressOf(&OtherProc));
        UnhookPreview(window);
        r.secondLeavesAlone =
            platform::GetWindowLongA(window, platform::GWL_WNDPROC) == platform::AddressOf(&OtherProc);

        HookPreview(0);
        r.failedHookKeepsNothing = KeptPreviewProc == 0;
        channel.Send(r);
    });
    const auto report = copy.Receive<HookReport>();
    ASSERT_TRUE(report.has_value());
    const HookReport& r = *report;
    ASSERT_TRUE(r.opened);

    EXPECT_EQ(r.unhookedResult, 0);
    EXPECT_EQ(r.unhookedCalls, 0);
    EXPECT_TRUE(r.attachedAfterUnhookedClose);

    EXPECT_TRUE(r.keptIsRecorder);
    EXPECT_TRUE(r.installed);
    EXPECT_EQ(r.passedResult, kRecorderResult);
    EXPECT_EQ(r.passed.message, 0x7FFFu);
    EXPECT_EQ(r.passed.wParam, -1);
    EXPECT_EQ(r.passed.lParam, -2147483647 - 1);
    EXPECT_EQ(r.passed.count, 1);
    EXPECT_NE(r.passedOther.window, r.passed.window);   // the window argument goes on unchanged too
    EXPECT_EQ(r.passedOther.message, static_cast<platform::UINT>(platform::WM_KEYDOWN));
    EXPECT_EQ(r.passedOther.wParam, 65);
    EXPECT_EQ(r.passedOther.lParam, 0x001E0001);

    EXPECT_TRUE(r.firstRestores);
    EXPECT_TRUE(r.keptCleared);
    EXPECT_TRUE(r.secondLeavesAlone);
    EXPECT_TRUE(r.failedHookKeepsNothing);
    EXPECT_EQ(copy.Wait(), 0);
}

struct LoadReport {
    bool loaded = false;
    bool shown = true;
    bool attached = false;
    bool hooked = false;
    bool inHost = false;
    float widthTwips = 0, heightTwips = 0;
    int widthPixels = 0, heightPixels = 0;
    // After a close request.
    platform::LRESULT closeResult = -1;
    bool attachedAfterClose = true;
    bool backInPreviewWindow = false;
    bool pictureExists = false;
    bool stillLoaded = false;
    // After the message loop.
    bool unloaded = false;
    bool keptCleared = false;
    int watchTicks = 0;
};

TEST(PreviewProcedures, LoadSizesThePictureFromTheRoundedTwipsAndCloseDetachesIt) {
    // Main rounds the twips per pixel to whole numbers, and Load multiplies with those: at 100 dots per
    // inch (14.4 twips a pixel) 14 twips a pixel make the picture a little smaller than the host.
    const struct {
        double dpi;
        float widthTwips, heightTwips;
        int widthPixels, heightPixels;
    } cases[] = {
        {0, 1500, 1200, 100, 80},
        {100, 1400, 1120, 97, 78},   // 1400 / 14.4 = 97.2, 1120 / 14.4 = 77.8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(c.dpi));
        OtherClient host;
        testsupport::SetXftDpi(host.dpy(), c.dpi);
        const Window hostWindow = host.MakeWindow(10, 10, 100, 80);
        Forked copy([&](const testsupport::Channel& channel) {
            using namespace EkranKoruYordam;
            LoadReport r;
            std::string name = "tavirmo", mode = "/P", handle = std::to_string(hostWindow);
            char* argv[] = {name.data(), mode.data(), handle.data()};
            platform::SetCommandLine(3, argv);
            if (!platform::OpenDisplay()) _exit(2);
            Main();
            FrmOnizlemeWindow& form = FrmÖnizleme();
            const platform::HWND picture = form.Picture1.hWnd();
            r.loaded = form.Loaded();
            r.shown = form.Visible();
            r.attached = PreviewAttached;
            r.hooked = platform::GetWindowLongA(picture, platform::GWL_WNDPROC) == platform::AddressOf(&PreviewProc);
            r.inHost = ParentOf(platform::Dpy(), static_cast<Window>(picture)) == hostWindow;
            r.widthTwips = form.Picture1.Width();
            r.heightTwips = form.Picture1.Height();
            XWindowAttributes a;
            XGetWindowAttributes(platform::Dpy(), static_cast<Window>(picture), &a);
            r.widthPixels = a.width;
            r.heightPixels = a.height;

            r.closeResult = platform::SendMessageA(picture, platform::WM_CLOSE, 0, 0);
            r.attachedAfterClose = PreviewAttached;
            r.backInPreviewWindow = ParentOf(platform::Dpy(), static_cast<Window>(picture)) ==
                                    static_cast<Window>(form.hWnd());
            r.pictureExists = platform::IsWindow(picture) != 0;
            r.stillLoaded = form.Loaded();

            CountWatchTicks(form, r.watchTicks);
            platform::RunWhileFormsLoaded();
            r.unloaded = !form.Loaded();
            r.keptCleared = KeptPreviewProc == 0;
            channel.Send(r);
        });
        const auto report = copy.Receive<LoadReport>();
        testsupport::SetXftDpi(host.dpy(), 0);
        ASSERT_TRUE(report.has_value());
        const LoadReport& r = *report;
        EXPECT_TRUE(r.loaded);
        EXPECT_FALSE(r.shown);
        EXPECT_TRUE(r.attached);
        EXPECT_TRUE(r.hooked);
        EXPECT_TRUE(r.inHost);
        EXPECT_EQ(r.widthTwips, c.widthTwips);
        EXPECT_EQ(r.heightTwips, c.heightTwips);
        EXPECT_EQ(r.widthPixels, c.widthPixels);
        EXPECT_EQ(r.heightPixels, c.heightPixels);

        EXPECT_EQ(r.closeResult, 0);
        EXPECT_FALSE(r.attachedAfterClose);
        EXPECT_TRUE(r.backInPreviewWindow);
        EXPECT_TRUE(r.pictureExists);
        EXPECT_TRUE(r.stillLoaded);   // the watch unloads, not the close request

        EXPECT_TRUE(r.unloaded);
        EXPECT_TRUE(r.keptCleared);
        EXPECT_EQ(r.watchTicks, 1) << "the first tick of the watch unloads";
        EXPECT_EQ(copy.Wait(), 0);
    }
}

// A host that goes away, or none at all: the first tick of the watch unloads the preview window.
TEST(PreviewProcedures, TheWatchUnloadsOnItsFirstTickWhenThereIsNoHost) {
    OtherClient host;
    const struct {
        const char* what;
        std::string handle;
        bool destroyHost;
    } cases[] = {
        {"host destroyed", std::to_string(host.MakeWindow(10, 10, 100, 80)), true},
        {"handle 0", "0", false},
        {"no such window", "-5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Forked copy([&](const testsupport::Channel& channel) {
            std::string name = "tavirmo", mode = "/P", handle = c.handle;
            char* argv[] = {name.data(), mode.data(), handle.data()};
            platform::SetCommandLine(3, argv);
            if (!platform::OpenDisplay()) _exit(2);
            EkranKoruYordam::Main();
            FrmOnizlemeWindow& form = FrmÖnizleme();
            if (c.destroyHost) {
                XDestroyWindow(platform::Dpy(), static_cast<Window>(std::stoul(c.handle)));
                XSync(platform::Dpy(), False);
            }
            int ticks = 0;
            CountWatchTicks(form, ticks);
            platform::RunWhileFormsLoaded();
            channel.Send(ticks);
        });
        const auto ticks = copy.Receive<int>();
        ASSERT_TRUE(ticks.has_value());
        EXPECT_EQ(*ticks, 1);
        EXPECT_EQ(copy.Wait(), 0);
    }
}

}  // namespace
