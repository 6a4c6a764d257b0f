// The viewer window started as "/S": its state after Load, its place on the screen, the notices' layout,
// the way out through deactivation, and the fatal error box on a server without GLX.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/convert.h"
#include "platform/cursor.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/forms.h"
#include "platform/gl.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "shell/EkranKoruYordam.h"
#include "support/forked.h"
#include "support/xserver.h"
#include "viewer/Form1.h"
#include "viewer/GLinicializace.h"

using namespace std::chrono_literals;
using testsupport::Forked;
using testsupport::OtherClient;

namespace {

constexpr const char* kCaption = "Tavirmo Ekran Koruyucusu";
constexpr const char* kFatalTitle = "Fatal Error In Tavirmo Sanal Tur";

// What the viewer looks like once it is active.
struct Active {
    bool activated = false;
    ViewState view;
    int cursorCount = 0;                // the display counter of ShowCursor
    bool taskVisible = true;
    bool wheelHooked = false;
    bool paletteSelected = true;        // after SetupPalette on a true-colour format
    platform::HWND form = 0, picture1 = 0, focus = 0;
    float scaleWidth = 0, scaleHeight = 0;
    float picture1Width = 0, picture1Height = 0;
    struct Notice {
        float left, top, width, height;
        platform::PixelRect pixels;
        bool visible;
    } notices[2]{};                     // Foto_Dusuk_Mesaj, Foto_Orta_Mesaj
};

// What is left when the program ends, and whether a tick of Timer1 (the active-window watch) ended it.
struct Ended {
    int cursorCount = 0;
    bool wheelRestored = false;
    bool wheelHooked = false;
    bool inTimer1 = false;
};

void StartInCopy(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    static char name[] = "tavirmo";
    char* argv[] = {name, nullptr};
    platform::SetCommandLine(1, argv);
    platform::App.Title = "Tavirmo Sanal Tur";
    if (!platform::OpenDisplay()) _exit(2);
}

template <class Predicate>
void RunFor(std::chrono::milliseconds limit, Predicate keepRunning) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    platform::RunMessageLoop([&] { return keepRunning() && std::chrono::steady_clock::now() < deadline; });
}

// Starts the viewer as "/S" does, in a copy of this process. The copy reports an Active once the window
// holds the focus and an Ended when the program ends.
std::unique_ptr<Forked> StartViewer(const std::string& display) {
    return std::make_unique<Forked>([display](const testsupport::Channel& channel) {
        StartInCopy(display);
        static bool inTimer1 = false;
        platform::SetEndHandler([&channel] {
            Ended ended;
            ended.cursorCount = platform::ShowCursor(platform::TRUE) - 1;
            const platform::LONG proc = platform::GetWindowLongA(Form1().Picture1.hWnd(), platform::GWL_WNDPROC);
            ended.wheelRestored = proc == GLinicializace::KeptWheelProc;
            ended.wheelHooked = proc == platform::AddressOf(&GLinicializace::WheelProc);
            ended.inTimer1 = inTimer1;
            channel.Send(ended);
            _exit(0);
        });
        const auto tick = Form1().Timer1.OnTimer;
        Form1().Timer1.OnTimer = [tick] {
            inTimer1 = true;
            tick();
            inTimer1 = false;
        };

        EkranKoruYordam::Main();
        Form1Window& f = Form1();
        RunFor(10s, [&] { return platform::GetFocus() != f.Picture1.hWnd(); });

        Active active;
        active.activated = platform::GetFocus() == f.Picture1.hWnd();
        active.view = f.View;
        active.cursorCount = platform::ShowCursor(platform::TRUE) - 1;
        platform::ShowCursor(platform::FALSE);
        active.taskVisible = platform::App.TaskVisible();
        active.wheelHooked = platform::GetWindowLongA(f.Picture1.hWnd(), platform::GWL_WNDPROC) ==
                             platform::AddressOf(&GLinicializace::WheelProc);
        GLinicializace::SetupPalette(f.Picture1.hDC());
        active.paletteSelected = platform::SelectedPalette(f.Picture1.hDC()) != 0;
        active.form = f.hWnd();
        active.picture1 = f.Picture1.hWnd();
        active.focus = platform::GetFocus();
        active.scaleWidth = f.ScaleWidth();
        active.scaleHeight = f.ScaleHeight();
        active.picture1Width = f.Picture1.Width();
        active.picture1Height = f.Picture1.Height();
        platform::PictureBox* notices[2] = {&f.Foto_Dusuk_Mesaj, &f.Foto_Orta_Mesaj};
        for (int i = 0; i < 2; ++i)
            active.notices[i] = {notices[i]->Left(),  notices[i]->Top(),           notices[i]->Width(),
                                 notices[i]->Height(), notices[i]->PixelGeometry(), notices[i]->Visible()};
        channel.Send(active);

        RunFor(30s, [] { return true; });
        _exit(3);
    });
}

// The window's position on the root and its size, as the server sees them.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};
Placement PlacementOf(Display* dpy, Window w) {
    XWindowAttributes a;
    XGetWindowAttributes(dpy, w, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

// Index of the window among the root's children, bottom first; -1 when it is none of them.
int StackingIndex(Display* dpy, Window w) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count);
    int index = -1;
    for (unsigned i = 0; i < count; ++i)
        if (children[i] == w) index = static_cast<int>(i);
    if (children) XFree(children);
    return index;
}

TEST(ViewerWindow, LoadsActivatesAndEndsWhenAnotherClientTakesTheFocus) {
    OtherClient client;
    Display* dpy = client.dpy();
    const Window other = client.MakeWindow(10, 10, 200, 150);
    auto viewer = StartViewer(DisplayString(dpy));

    const auto active = viewer->Receive<Active>();
    ASSERT_TRUE(active.has_value()) << "the viewer did not report";
    ASSERT_TRUE(active->activated) << "Picture1 never got the focus";

    // The view state that Load and the set-up leave.
    EXPECT_EQ(active->view.SphereScale, 0.6f);
    EXPECT_EQ(active->view.Pitch, 0.0f);
    EXPECT_EQ(active->view.Yaw, 0.0f);
    EXPECT_EQ(active->view.Roll, 0.0f);
    EXPECT_EQ(active->view.FieldOfView, 100);
    EXPECT_EQ(active->view.EyePoint.x, 0.0f);
    EXPECT_EQ(active->view.EyePoint.y, 0.0f);
    EXPECT_EQ(active->view.EyePoint.z, 18.0f);
    EXPECT_EQ(active->view.TargetPoint.z, 0.0f);
    EXPECT_NE(active->view.TextureNames[0], 0);

    // Hidden cursor, hidden from the task list, the wheel hooked.
    EXPECT_EQ(active->cursorCount, -1);
    EXPECT_FALSE(active->taskVisible);
    EXPECT_TRUE(active->wheelHooked);
    // The pixel format needs no palette, so SetupPalette leaves the device context alone.
    EXPECT_FALSE(active->paletteSelected);

    // The whole screen, above the other client's window, the focus on the drawing surface.
    const Placement placed = PlacementOf(dpy, static_cast<Window>(active->form));
    EXPECT_EQ(placed.x, 0);
    EXPECT_EQ(placed.y, 0);
    EXPECT_EQ(placed.width, DisplayWidth(dpy, DefaultScreen(dpy)));
    EXPECT_EQ(placed.height, DisplayHeight(dpy, DefaultScreen(dpy)));
    EXPECT_EQ(active->scaleWidth, static_cast<float>(placed.width));
    EXPECT_EQ(active->picture1Width, active->scaleWidth);
    EXPECT_EQ(active->picture1Height, active->scaleHeight);
    EXPECT_GT(StackingIndex(dpy, static_cast<Window>(active->form)), StackingIndex(dpy, other));
    Window focus;
    int revert;
    XGetInputFocus(dpy, &focus, &revert);
    EXPECT_EQ(focus, static_cast<Window>(active->picture1));

    // Borderless: the window asks for no decorations.
    const Atom motif = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, static_cast<Window>(active->form), motif, 0, 5, False, AnyPropertyType, &type,
                       &format, &count, &after, &data);
    ASSERT_GE(count, 3u);
    const long* hints = reinterpret_cast<const long*>(data);
    EXPECT_TRUE(hints[0] & 2) << "decorations flag";
    EXPECT_EQ(hints[2], 0) << "decorations";
    XFree(data);

    // Another client takes the focus. Deactivation ends the program with the cursor shown again and the
    // wheel unhooked; a tick of Timer1 that sees the new active window before the deactivation is handled
    // ends it at once instead, with the cursor still hidden and the wheel still hooked.
    client.TakeFocus(other);
    const auto ended = viewer->Receive<Ended>();
    ASSERT_TRUE(ended.has_value()) << "the viewer did not end when it lost the focus";
    if (ended->inTimer1) {
        EXPECT_EQ(ended->cursorCount, -1) << "ended by the watch";
        EXPECT_TRUE(ended->wheelHooked) << "ended by the watch";
    } else {
        EXPECT_EQ(ended->cursorCount, 0) << "ended by deactivation";
        EXPECT_TRUE(ended->wheelRestored) << "ended by deactivation";
    }
    EXPECT_EQ(viewer->Wait(), 0);
}

TEST(ViewerWindow, NoticesSitAtTheCentreAtEverySize) {
    // Half pixels go to the even neighbour.
    const struct {
        int width, height;
        float left, top;
    } cases[] = {
        {1024, 768, 207, 344},
        {1023, 767, 206, 344},   // 206.5 and 343.5
        {1025, 769, 208, 344},   // 207.5 and 344.5
        {640, 481, 15, 200},     // 200.5
    };
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        testsupport::PrivateXvfb server({"-screen", "0", size + "x24"});
        ASSERT_TRUE(server.Running());
        auto viewer = StartViewer(server.DisplayName());
        const auto active = viewer->Receive<Active>();
        ASSERT_TRUE(active.has_value());
        ASSERT_EQ(active->scaleWidth, static_cast<float>(c.width));
        ASSERT_EQ(active->scaleHeight, static_cast<float>(c.height));
        for (const auto& notice : active->notices) {
            EXPECT_EQ(notice.left, c.left);
            EXPECT_EQ(notice.top, c.top);
            EXPECT_EQ(notice.width, 610.0f);
            EXPECT_EQ(notice.height, 80.0f);
            EXPECT_EQ(notice.pixels.x, static_cast<int>(c.left));
            EXPECT_EQ(notice.pixels.y, static_cast<int>(c.top));
            EXPECT_EQ(notice.pixels.width, 610);
            EXPECT_EQ(notice.pixels.height, 80);
        }
    }
}

// Without GLX there is no pixel format: one box, then the end.
struct FatalBox {
    char title[64] = {};
    char prompt[128] = {};
    int boxesSeen = 0;
    bool viewerShown = false;
};

TEST(ViewerWindow, WithoutGlxOnlyTheFatalErrorBoxShowsAndTheProgramEnds) {
    testsupport::PrivateXvfb server({"-extension", "GLX"});
    ASSERT_TRUE(server.Running());
    const std::string savedDisplay = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    struct Restore {
        const std::string& display;
        ~Restore() { setenv("DISPLAY", display.c_str(), 1); }
    } restore{savedDisplay};

    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    // Xvfb resets whenever its last client leaves; this client stays for the whole test.
    OtherClient client;

    // The program itself: the box is the one window ever mapped, and closing it ends the program.
    {
        XSelectInput(client.dpy(), DefaultRootWindow(client.dpy()), SubstructureNotifyMask);
        XSync(client.dpy(), False);
        testsupport::TempDir prefix;
        testsupport::Child program(testsupport::ProgramPath(), {"/s"},
                                   {{"DISPLAY", server.DisplayName()}, {"TAVIRMO_PREFIX", prefix.path()}});
        Window box = 0;
        ASSERT_TRUE(testsupport::WaitFor([&] {
            box = client.FindByCaption(kFatalTitle);
            XWindowAttributes a;
            return box != 0 && XGetWindowAttributes(client.dpy(), box, &a) && a.map_state == IsViewable;
        }));
        EXPECT_TRUE(program.Running());

        testsupport::SendCloseRequest(client.dpy(), box);
        EXPECT_EQ(program.Wait(), 0);

        std::vector<Window> mapped;
        while (XPending(client.dpy())) {
            XEvent ev;
            XNextEvent(client.dpy(), &ev);
            if (ev.type == MapNotify) mapped.push_back(ev.xmap.window);
        }
        EXPECT_EQ(mapped, std::vector<Window>{box});
    }

    // In a copy: the box's text, and that no second box follows it.
    Forked copy([&](const testsupport::Channel& channel) {
        StartInCopy(server.DisplayName());
        FatalBox seen;
        platform::HWND last = 0;
        platform::SetEndHandler([&] {
            seen.viewerShown = Form1().Visible();
            channel.Send(seen);
            _exit(0);
        });
        const platform::TimerId watch = platform::CreateTimer([&] {
            const auto box = static_cast<platform::HWND>(platform::CurrentMessageBoxWindow());
            if (box == 0 || box == last) return;
            last = box;
            if (++seen.boxesSeen == 1) {
                snprintf(seen.title, sizeof seen.title, "%s", platform::GetWindowCaption(box).c_str());
                snprintf(seen.prompt, sizeof seen.prompt, "%s", platform::CurrentMessageBoxPrompt().c_str());
            }
            platform::PostMessageA(box, platform::WM_CLOSE, 0, 0);
        });
        platform::StartTimer(watch, 10);
        EkranKoruYordam::Main();
        _exit(3);   // Main came back: the program did not end
    });
    const auto seen = copy.Receive<FatalBox>();
    ASSERT_TRUE(seen.has_value()) << "the program did not end";
    EXPECT_EQ(seen->boxesSeen, 1);
    EXPECT_STREQ(seen->title, kFatalTitle);
    EXPECT_STREQ(seen->prompt, "Fatal Error: Could not retrieve pixel format!");
    EXPECT_FALSE(seen->viewerShown);
    EXPECT_EQ(copy.Wait(), 0);
}

}  // namespace
