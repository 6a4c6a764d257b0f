// Forms: their events, geometry, properties on the X server, and the closing paths.
#include <string>
#include <vector>

#include "forms/fixture.h"
#include "platform/pictures.h"
#include "platform/timers.h"

namespace formstest {
namespace {

using platform::Form;
using platform::PictureBox;

// A form that writes down its events in order.
class LoggingForm : public Form {
public:
    // Event names in the order they were raised, so a test can compare the whole sequence at once.
    std::vector<std::string> log;
    // This is copied into Cancel on every Unload; nonzero keeps the form loaded.
    std::int16_t cancelUnload = 0;
    // This runs inside Form_Load, so a test can change the form while it is loading.
    std::function<void()> onLoad;
    std::vector<std::pair<float, float>> resizes;  // ScaleWidth, ScaleHeight at each Resize

    void Form_Load() override {
        log.push_back("Load");
        if (onLoad) onLoad();
    }
    void Form_Resize() override {
        log.push_back("Resize");
        // The scale size is taken at the moment of Resize, so a test sees what the handler saw,
        // not the final size.
        resizes.emplace_back(ScaleWidth(), ScaleHeight());
    }
    void Form_Activate() override { log.push_back("Activate"); }
    void Form_Deactivate() override { log.push_back("Deactivate"); }
    void Form_Unload(std::int16_t& Cancel) override {
        log.push_back("Unload");
        Cancel = cancelUnload;
    }
    void Form_Terminate() override { log.push_back("Terminate"); }
};

using Events = std::vector<std::string>;

class FormEvents : public FormsTest {};

TEST_F(FormEvents, ShowLoadsThenResizesThenActivatesOnFocus) {
    LoggingForm form;
    form.Caption = "Olaylar";
    form.SetClientSizeTwips(3000, 2000);
    form.Show();
    // Load and Resize are raised before Show returns, while Activate needs the loop to deliver the
    // focus.
    EXPECT_EQ(form.log, (Events{"Load", "Resize"})) << "Load and Resize are raised inside Show";
    ASSERT_TRUE(PumpUntil([&] { return form.log.size() >= 3; }));
    EXPECT_EQ(form.log, (Events{"Load", "Resize", "Activate"}));
    Settle();
    // Settle is used rather than PumpUntil because the test checks that nothing further happens.
    EXPECT_EQ(form.log.size(), 3u) << "the server's reports of the form's own size raise nothing more";
}

TEST_F(FormEvents, LoadWithoutShowingMakesAnUnmappedWindowWithItsCaption) {
    LoggingForm form;
    form.Caption = "Gizli Pencere Ç";
    form.Load();
    EXPECT_EQ(form.log, (Events{"Load"}));
    ASSERT_NE(form.hWnd(), 0);
    testsupport::OtherClient other;
    // A caption with a non-ASCII letter must reach the server in a form that the other client can
    // match.
    EXPECT_EQ(other.FindByCaption("Gizli Pencere Ç"), Xid(form.hWnd()));
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(other.dpy(), Xid(form.hWnd()), &attrs));
    EXPECT_EQ(attrs.map_state, IsUnmapped);
    EXPECT_FALSE(form.Visible());
}

TEST_F(FormEvents, SizeChangesInLoadRaiseResizeAtOnceAndZeroStaysZero) {
    LoggingForm form;
    form.BorderStyle = platform::FormBorder::None;
    form.ScaleModeValue = platform::ScaleMode::Pixels;
    // At 15 twips per pixel this is 300 by 200 pixels, so after SetHeight(0) the first Resize
    // reports (300, 0) in pixel scale.
    form.SetClientSizeTwips(4500, 3000);
    std::vector<size_t> resizesSeenInLoad;
    form.onLoad = [&] {
        form.SetHeight(0);
        resizesSeenInLoad.push_back(form.resizes.size());
        form.SetWidth(0);
        resizesSeenInLoad.push_back(form.resizes.size());
        platform::RECT r;
        platform::GetClientRect(form.hWnd(), &r);
        // An X window cannot have zero size, so the window keeps a pixel even though the form's
        // scale size is zero.
        EXPECT_GE(r.right, 1) << "the X window keeps at least one pixel";
        EXPECT_GE(r.bottom, 1);
        form.Move(0, 0, platform::Screen.Width(), platform::Screen.Height());
        resizesSeenInLoad.push_back(form.resizes.size());
    };
    form.Load();
    // Each of the three size changes raises exactly one Resize before it returns: the counts 1, 2,
    // 3.
    EXPECT_EQ(resizesSeenInLoad, (std::vector<size_t>{1, 2, 3}));
    const float sw = static_cast<float>(platform::Screen.PixelWidth());
    const float sh = static_cast<float>(platform::Screen.PixelHeight());
    using Size = std::pair<float, float>;
    // The form reports the zero it was given, not the 1-pixel size of its X window.
    EXPECT_EQ(form.resizes, (std::vector<Size>{{300, 0}, {0, 0}, {sw, sh}}));
    Settle();
    EXPECT_EQ(form.resizes.size(), 3u) << "the server's late report of the 1-pixel size is the form's own";
    EXPECT_EQ(form.Height(), platform::Screen.Height());
}

TEST_F(FormEvents, ResizeFollowsASizeMadeByAnotherClient) {
    LoggingForm form;
    form.ScaleModeValue = platform::ScaleMode::Pixels;
    form.SetClientSizeTwips(3000, 3000);
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return form.log.size() >= 3; }));
    testsupport::OtherClient other;
    // In pixel scale mode the Resize must report exactly the 333 by 222 that the other client set.
    XResizeWindow(other.dpy(), Xid(form.hWnd()), 333, 222);
    XSync(other.dpy(), False);
    ASSERT_TRUE(PumpUntil([&] { return form.resizes.size() >= 2; }));
    EXPECT_EQ(form.resizes.back(), (std::pair<float, float>{333, 222}));
}

TEST_F(FormEvents, UnloadRaisesUnloadAndHonoursCancel) {
    struct Case {
        std::int16_t cancel;
        Events expected;
        bool stillLoaded;
    };
    // With Cancel 1 the form stays loaded and raises no Terminate; with 0 it terminates, loses its
    // window and leaves LoadedForms.
    for (const Case& c : {Case{1, {"Load", "Unload"}, true}, Case{0, {"Load", "Unload", "Terminate"}, false}}) {
        LoggingForm form;
        form.cancelUnload = c.cancel;
        form.Load();
        // The handle is kept before Unload so that IsWindow can still be asked about the old
        // window afterwards.
        const platform::HWND hwnd = form.hWnd();
        form.Unload();
        EXPECT_EQ(form.log, c.expected) << "cancel " << c.cancel;
        EXPECT_EQ(form.Loaded(), c.stillLoaded);
        EXPECT_EQ(platform::IsWindow(hwnd) != 0, c.stillLoaded) << "the window goes with the unload, and only then";
        const auto& loaded = Form::LoadedForms();
        EXPECT_EQ(std::find(loaded.begin(), loaded.end(), &form) != loaded.end(), c.stillLoaded);
    }
}

TEST_F(FormEvents, CloseRequestFromAnotherClientUnloadsTheFormButNotAControl) {
    LoggingForm form;
    PictureBox box{form, form};
    box.Move(0, 0, 600, 600);
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return form.log.size() >= 3; }));
    testsupport::OtherClient other;
    // The close request goes to the box's window first; it must not unload the form.
    SendCloseRequest(other.dpy(), box.hWnd());
    // Settle is used because the test checks that nothing happens.
    Settle();
    EXPECT_TRUE(form.Loaded()) << "a close request to a control is not answered";
    EXPECT_NE(box.hWnd(), 0);
    SendCloseRequest(other.dpy(), form.hWnd());
    ASSERT_TRUE(PumpUntil([&] { return !form.Loaded(); }));
    EXPECT_EQ(form.log.back(), "Terminate");
    // Unloading the form also clears the handle of its child control.
    EXPECT_EQ(box.hWnd(), 0);
}

TEST_F(FormEvents, AFormWhoseWindowAnotherClientDestroysIsGoneAndEndsTheLoop) {
    LoggingForm form;
    PictureBox box{form, form};
    box.Move(0, 0, 600, 600);
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return form.log.size() >= 3; }));
    const auto before = form.log.size();
    testsupport::OtherClient other;
    // The form's window is destroyed from outside, so no Unload can run on it.
    XDestroyWindow(other.dpy(), Xid(form.hWnd()));
    XSync(other.dpy(), False);
    ASSERT_TRUE(PumpUntil([&] { return !form.Loaded(); }));
    // It may hear that it lost the focus on the way; no unload runs on a window that is gone.
    const Events after(form.log.begin() + static_cast<std::ptrdiff_t>(before), form.log.end());
    EXPECT_TRUE(after.empty() || after == Events{"Deactivate"}) << testing::PrintToString(after);
    EXPECT_EQ(box.hWnd(), 0);
    // Were any form still loaded, this call would keep running the loop and hang the test.
    platform::RunWhileFormsLoaded();  // returns at once: nothing is left loaded
}

TEST_F(FormEvents, DeactivateWhenAnotherClientTakesTheFocus) {
    LoggingForm form;
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return form.log.size() >= 3; }));
    testsupport::OtherClient other;
    const Window theirs = other.MakeWindow(10, 10, 50, 50);
    // The other client's window takes the focus, which must reach the form as Deactivate.
    other.TakeFocus(theirs);
    ASSERT_TRUE(PumpUntil([&] { return form.log.back() == "Deactivate"; }));
    EXPECT_EQ(form.log, (Events{"Load", "Resize", "Activate", "Deactivate"}));
}

// --- window procedures -----------------------------------------------------------------------------

platform::LONG g_keptProc = 0;
// Messages the subclass procedure received, in order; g_keptProc holds the procedure it replaced
// and forwards to.
std::vector<platform::UINT> g_seenBySubclass;

platform::LRESULT SubclassProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM w, platform::LPARAM l) {
    g_seenBySubclass.push_back(msg);
    // Forwarding to the kept procedure lets the runtime's default handling, and with it the
    // control's events, still run.
    return platform::CallWindowProcA(g_keptProc, hwnd, msg, w, l);
}

TEST_F(FormEvents, ASubclassPassesMessagesBackToTheDefaultProcedure) {
    LoggingForm form;
    PictureBox box{form, form};
    box.Move(0, 0, 600, 600);
    std::vector<int> keys;
    box.KeyDown = [&](std::int16_t& key, std::int16_t) { keys.push_back(key); };
    form.Load();
    g_seenBySubclass.clear();
    // SetWindowLongA returns the previous procedure, which SubclassProc needs in order to forward.
    g_keptProc = platform::SetWindowLongA(box.hWnd(), platform::GWL_WNDPROC, platform::AddressOf(&SubclassProc));
    ASSERT_NE(g_keptProc, 0) << "every window of the runtime starts with its default procedure";
    // SendMessageA is synchronous, so both vectors are filled by the time it returns.
    platform::SendMessageA(box.hWnd(), platform::WM_KEYDOWN, platform::VK_F1, 0);
    EXPECT_EQ(g_seenBySubclass, (std::vector<platform::UINT>{platform::WM_KEYDOWN}));
    // KeyDown is raised only if the subclass forwarded the message to the default procedure.
    EXPECT_EQ(keys, (std::vector<int>{platform::VK_F1}));
    // The original procedure is put back before the box and form go away.
    platform::SetWindowLongA(box.hWnd(), platform::GWL_WNDPROC, g_keptProc);
}

// --- geometry and scale --------------------------------------------------------------------------

TEST_F(FormEvents, TwipsBecomePixelsAtTheScreensTwipsPerPixel) {
    // At 96 DPI there are 1440 / 96 = 15 twips per pixel, and every pixel figure below assumes it.
    ASSERT_FLOAT_EQ(platform::Screen.TwipsPerPixelX(), 15.0f) << "the test server has no Xft.dpi: 96 DPI";
    ASSERT_FLOAT_EQ(platform::Screen.TwipsPerPixelY(), 15.0f);
    Form form;
    // 9750 / 15 = 650 and 3615 / 15 = 241 pixels of client area.
    form.SetClientSizeTwips(9750, 3615);
    PictureBox box{form, form};
    // 9735 / 15 = 649 pixels wide, one pixel narrower than the form.
    box.Move(0, 0, 9735, 3615);
    form.Load();
    platform::RECT client;
    ASSERT_TRUE(platform::GetClientRect(form.hWnd(), &client));
    EXPECT_EQ(client.right, 650);
    EXPECT_EQ(client.bottom, 241);
    EXPECT_FLOAT_EQ(form.ScaleWidth(), 9750);
    EXPECT_FLOAT_EQ(form.ScaleHeight(), 3615);
    ASSERT_TRUE(platform::GetClientRect(box.hWnd(), &client));
    EXPECT_EQ(client.right, 649);
    EXPECT_EQ(client.bottom, 241);
    // The client rectangle includes the border; the inner scale is (649 - 4) * 15 = 9675 twips.
    EXPECT_FLOAT_EQ(box.ScaleWidth(), (649 - 4) * 15.0f) << "inside the 2-pixel sunken border";
    EXPECT_FLOAT_EQ(platform::Screen.Width(), platform::Screen.PixelWidth() * 15.0f);
}

TEST_F(FormEvents, MouseMoveReportsTheBoxsOwnScaleInsideItsBorder) {
    struct Case {
        platform::ScaleMode scale;
        platform::PictureBorder border;
        float x, y;  // for a pointer at client pixel (32, 47)
    };
    // Fixed3D takes 2 pixels off each coordinate: 32 - 2 = 30 and 47 - 2 = 45; in twips these are
    // 30 * 15 = 450 and 45 * 15 = 675.
    const Case cases[] = {
        {platform::ScaleMode::Pixels, platform::PictureBorder::None, 32, 47},
        {platform::ScaleMode::Pixels, platform::PictureBorder::Fixed3D, 30, 45},
        {platform::ScaleMode::Twips, platform::PictureBorder::Fixed3D, 450, 675},
    };
    for (const Case& c : cases) {
        Form form;
        PictureBox box{form, form};
        box.ScaleModeValue = c.scale;
        box.BorderStyle = c.border;
        box.Move(0, 0, 1500, 1500);
        float gotX = -1, gotY = -1;
        std::int16_t gotButton = -1;
        box.MouseMove = [&](std::int16_t button, std::int16_t, float x, float y) {
            gotButton = button;
            gotX = x;
            gotY = y;
        };
        form.Load();
        // MAKELONG puts x in the low word and y in the high word, and MK_LBUTTON must arrive as
        // button 1.
        platform::SendMessageA(box.hWnd(), platform::WM_MOUSEMOVE, platform::MK_LBUTTON, platform::MAKELONG(32, 47));
        EXPECT_EQ(gotButton, 1);
        EXPECT_FLOAT_EQ(gotX, c.x);
        EXPECT_FLOAT_EQ(gotY, c.y);
    }
}

TEST_F(FormEvents, BorderlessMaximisedFormCoversTheScreen) {
    LoggingForm form;
    form.BorderStyle = platform::FormBorder::None;
    form.WindowStateValue = platform::WindowState::Maximized;
    form.ScaleModeValue = platform::ScaleMode::Pixels;
    // The 100-by-100-pixel size is overridden by the maximised state, which must cover the whole
    // screen.
    form.SetClientSizeTwips(1500, 1500);
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return form.log.size() >= 3; }));
    EXPECT_FLOAT_EQ(form.ScaleWidth(), static_cast<float>(platform::Screen.PixelWidth()));
    testsupport::OtherClient other;
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(other.dpy(), Xid(form.hWnd()), &attrs));
    EXPECT_EQ(attrs.width, platform::Screen.PixelWidth());
    EXPECT_EQ(attrs.height, platform::Screen.PixelHeight());
    EXPECT_EQ(attrs.map_state, IsViewable);
}

TEST_F(FormEvents, StartUpCentrePlacesTheFormInTheMiddleOfTheScreen) {
    Form form;
    form.StartUpCentre = true;
    form.SetClientSizeTwips(9750, 3615);
    form.Show();
    // The offset is halved in whole pixels and then converted to twips: for a screen 1024 pixels
    // wide, (1024 - 650) / 2 = 187, and 187 * 15 = 2805.
    EXPECT_FLOAT_EQ(form.Left(), static_cast<float>((platform::Screen.PixelWidth() - 650) / 2 * 15));
    EXPECT_FLOAT_EQ(form.Top(), static_cast<float>((platform::Screen.PixelHeight() - 241) / 2 * 15));
}

// --- window-manager hints ------------------------------------------------------------------------

std::vector<long> CardinalProperty(Display* dpy, Window w, const char* name, Atom type) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> out;
    // Xlib returns format-32 property data as an array of long, so the reinterpret matches its
    // layout; the length is given in 32-bit units.
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1 << 16, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data) {
        const long* v = reinterpret_cast<const long*>(data);
        out.assign(v, v + count);
        XFree(data);
    }
    // The result is empty when the property is missing or cannot be read, so the size checks fail
    // rather than reading garbage.
    return out;
}

TEST_F(FormEvents, IconAndTaskListHintsReachTheServer) {
    Form form;
    platform::Picture icon;
    icon.width = 48;
    icon.height = 48;
    icon.rgb.assign(48 * 48 * 3, 0);
    // The bytes are RGB per pixel, so byte 0 is the red channel of the top-left pixel.
    icon.rgb[0] = 0xFF;  // top left pixel red
    form.Icon = icon;
    platform::App.SetTaskVisible(false);
    form.Load();
    platform::App.SetTaskVisible(true);
    testsupport::OtherClient other;
    const auto data = CardinalProperty(other.dpy(), Xid(form.hWnd()), "_NET_WM_ICON", XA_CARDINAL);
    // _NET_WM_ICON holds width, height, then one value per pixel: 2 + 48 * 48 = 2306 entries.
    ASSERT_EQ(data.size(), 2u + 48 * 48);
    EXPECT_EQ(data[0], 48);
    EXPECT_EQ(data[1], 48);
    // The mask drops the alpha byte above the 24 colour bits.
    EXPECT_EQ(static_cast<unsigned long>(data[2]) & 0xFFFFFF, 0xFF0000ul);
    Form later;
    platform::App.SetTaskVisible(false);
    later.Load();
    const auto state = CardinalProperty(other.dpy(), Xid(later.hWnd()), "_NET_WM_STATE", XA_ATOM);
    const long skip = static_cast<long>(XInternAtom(other.dpy(), "_NET_WM_STATE_SKIP_TASKBAR", False));
    EXPECT_NE(std::find(state.begin(), state.end(), skip), state.end());
    // Task visibility is restored so that later tests see the default.
    platform::App.SetTaskVisible(true);
}

// --- timers --------------------------------------------------------------------------------------

TEST_F(FormEvents, TimersTickOnlyWhileTheirFormIsLoaded) {
    // The timer's form is never shown; Load alone must start the timer and Unload must stop it.
    Form form;
    platform::Timer timer{form};
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(10);
    // The 60 ms marker gives the 10 ms timer six intervals in which to fire if it were running.
    ASSERT_TRUE(PumpPastInterval(60));
    EXPECT_EQ(ticks, 0) << "not loaded yet";
    form.Load();
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    timer.SetEnabled(false);
    int atDisable = ticks;
    ASSERT_TRUE(PumpPastInterval(60));
    EXPECT_EQ(ticks, atDisable);
    timer.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return ticks > atDisable; }));
    form.Unload();
    const int atUnload = ticks;
    ASSERT_TRUE(PumpPastInterval(60));
    EXPECT_EQ(ticks, atUnload);
}

// --- the process ---------------------------------------------------------------------------------

TEST(Process, CommandJoinsTheArgumentsWithSingleSpaces) {
    struct Case {
        std::vector<std::string> argv;
        std::string expected;
    };
    // The program name is dropped, and an empty argument still adds its separator: "/c:" + " " +
    // "" + " " + "x" gives two spaces.
    const Case cases[] = {
        {{"prog"}, ""},
        {{"prog", "/p", "123"}, "/p 123"},
        {{"prog", "/c:", "", "x"}, "/c:  x"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const auto& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
        platform::SetCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(platform::Command(), c.expected);
    }
}

TEST(Process, AppPathAndExeNameComeFromTheProgramFile) {
    platform::SetProgramPath("/usr/local/bin/tavirmo.scr");
    // The path gains a Z: drive and backslashes and keeps only the directory; EXEName drops both
    // the directory and the extension.
    EXPECT_EQ(platform::App.Path(), "Z:\\usr\\local\\bin");
    EXPECT_EQ(platform::App.EXEName(), "tavirmo");
}

// Thrown by the end handler so that End returns control to the test through EXPECT_THROW.
struct Ended {};

TEST_F(FormEvents, EndRunsNoUnloadEvents) {
    LoggingForm form;
    form.Load();
    platform::SetEndHandler([] { throw Ended{}; });
    EXPECT_THROW(platform::End(), Ended);
    // The handler is cleared so that it cannot throw in later tests.
    platform::SetEndHandler({});
    // The log must still show only Load: End unloaded nothing through the form's events.
    EXPECT_EQ(form.log, (Events{"Load"}));
}

}  // namespace
}  // namespace formstest
