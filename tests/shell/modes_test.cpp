// Start-up: which mode each command line starts, what the host window handle becomes, the screen's
// twips per pixel, the single-instance test and the failures of the start itself.
//
// The server has no GLX, so the viewer cannot get a pixel format: its fatal error box is how a start of
// the viewer shows itself here, without any OpenGL.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "shell/EkranKoruYordam.h"
#include "shell/FrmAyarlar.h"
#include "shell/FrmOnizleme.h"
#include "support/forked.h"
#include "support/xserver.h"
#include "viewer/Form1.h"

using namespace std::chrono_literals;
using testsupport::Child;
using testsupport::Forked;
using testsupport::OtherClient;

namespace {

constexpr const char* kCaption = "Tavirmo Ekran Koruyucusu";
constexpr const char* kFatalTitle = "Fatal Error In Tavirmo Sanal Tur";

enum class Started : int { Nothing, Viewer, Settings, Preview, NoReport };

std::ostream& operator<<(std::ostream& out, Started s) {
    static const char* names[] = {"nothing", "viewer", "settings", "preview", "no report"};
    return out << names[static_cast<int>(s)];
}

struct Outcome {
    Started started = Started::NoReport;
    std::int32_t hostWindow = 0;
    int errorNumber = 0;   // a runtime error that left Main
    std::int16_t twipsX = 0;
    std::int16_t twipsY = 0;
};

// Runs Main in a copy of this process, as the program does with these arguments, and tells what it
// started. The copy ends as soon as it knows.
Outcome RunMain(const std::vector<std::string>& args, double xftDpi = 0) {
    Forked copy([&](const testsupport::Channel& channel) {
        if (Display* dpy = XOpenDisplay(nullptr)) {
            testsupport::SetXftDpi(dpy, xftDpi);
            XCloseDisplay(dpy);
        }
        std::vector<std::string> all = {"tavirmo"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        platform::SetCommandLine(static_cast<int>(argv.size()), argv.data());
        platform::App.Title = "Tavirmo Sanal Tur";
        if (!platform::OpenDisplay()) _exit(2);

        Outcome outcome;
        auto report = [&] {
            outcome.hostWindow = EkranKoruYordam::HostWindow;
            outcome.twipsX = EkranKoruYordam::ScreenTwipsX;
            outcome.twipsY = EkranKoruYordam::ScreenTwipsY;
            channel.Send(outcome);
            _exit(0);
        };
        platform::SetEndHandler(report);
        const platform::TimerId watch = platform::CreateTimer([&] {
            const auto box = static_cast<platform::HWND>(platform::CurrentMessageBoxWindow());
            if (box != 0 && platform::GetWindowCaption(box) == kFatalTitle) {
                outcome.started = Started::Viewer;
                report();
            }
        });
        platform::StartTimer(watch, 10);

        outcome.started = Started::Nothing;
        try {
            EkranKoruYordam::Main();
        } catch (const platform::RuntimeError& error) {
            outcome.errorNumber = error.Number();
        }
        for (platform::Form* form : platform::Form::LoadedForms()) {
            if (dynamic_cast<FrmAyarlarWindow*>(form) && form->Visible()) outcome.started = Started::Settings;
            if (dynamic_cast<Form1Window*>(form)) outcome.started = Started::Viewer;
            if (dynamic_cast<FrmOnizlemeWindow*>(form) && !form->Visible()) outcome.started = Started::Preview;
        }
        report();
    });
    return copy.Receive<Outcome>().value_or(Outcome{});
}

class StartUp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (const char* d = getenv("DISPLAY")) savedDisplay_ = d;
        server_ = std::make_unique<testsupport::PrivateXvfb>(std::vector<std::string>{"-extension", "GLX"});
        ASSERT_TRUE(server_->Running());
        setenv("DISPLAY", server_->DisplayName().c_str(), 1);
        // Xvfb resets (and forgets its resources) whenever its last client leaves; this one stays.
        keepAlive_ = std::make_unique<OtherClient>();
    }
    static void TearDownTestSuite() {
        keepAlive_.reset();
        server_.reset();
        if (savedDisplay_.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", savedDisplay_.c_str(), 1);
    }

    // The program on this server, as a separate process.
    std::unique_ptr<Child> StartProgram(const std::vector<std::string>& args) {
        return std::make_unique<Child>(
            testsupport::ProgramPath(), args,
            std::vector<std::pair<std::string, std::string>>{{"DISPLAY", server_->DisplayName()},
                                                             {"TAVIRMO_PREFIX", prefix_.path()}});
    }

    static std::unique_ptr<testsupport::PrivateXvfb> server_;
    static std::unique_ptr<OtherClient> keepAlive_;
    static std::string savedDisplay_;
    testsupport::TempDir prefix_;
};
std::unique_ptr<testsupport::PrivateXvfb> StartUp::server_;
std::unique_ptr<OtherClient> StartUp::keepAlive_;
std::string StartUp::savedDisplay_;

struct ModeCase {
    std::vector<std::string> args;   // argv after the program's name
    Started started;
    std::int32_t hostWindow;
    int errorNumber = 0;
};

TEST_F(StartUp, CommandLineChoosesTheModeAndTheHostWindow) {
    // "/P" loads the hidden preview window with whatever handle the rest of the line gives.
    const ModeCase cases[] = {
        {{}, Started::Viewer, 0},
        {{"/s"}, Started::Viewer, 0},
        {{"/S"}, Started::Viewer, 0},
        {{"/sX"}, Started::Viewer, 0},
        {{"/s", "77"}, Started::Viewer, 0},          // a handle after /S is not read
        {{"/c"}, Started::Settings, 0},
        {{"/C:123"}, Started::Settings, 0},          // the handle after /C is ignored
        {{"/p", "123"}, Started::Preview, 123},
        {{"/p123"}, Started::Preview, 123},
        {{"/P", "1", "23"}, Started::Preview, 123},  // blanks are dropped wherever they stand
        {{"/p:123"}, Started::Preview, 0},           // the colon stops the number
        {{"/p"}, Started::Preview, 0},
        {{"/p", "12.5"}, Started::Preview, 12},      // halves go to the even neighbour
        {{"/p", "13.5"}, Started::Preview, 14},
        {{"/p&H1F"}, Started::Preview, 31},
        {{"/p", "1E3"}, Started::Preview, 1000},
        {{"/p", "-42"}, Started::Preview, -42},
        {{"/p", "2147483647"}, Started::Preview, 2147483647},
        {{"/p", "-2147483648"}, Started::Preview, -2147483647 - 1},
        {{"/p", "2147483648"}, Started::Nothing, 0, platform::ErrOverflow},
        {{"/p", "2147483647.5"}, Started::Nothing, 0, platform::ErrOverflow},   // rounds up to 2^31
        {{"/a", "77"}, Started::Nothing, 77},        // password change: 77 names no window, so no dialog
        {{"/A", "99999999999"}, Started::Nothing, 0, platform::ErrOverflow},
        {{" /s"}, Started::Nothing, 0},              // no blank is skipped before the mode
        {{"-s"}, Started::Nothing, 0},
        {{"s"}, Started::Nothing, 0},
        {{"/x"}, Started::Nothing, 0},
        {{"/"}, Started::Nothing, 0},
        {{"c"}, Started::Nothing, 0},
    };
    for (const ModeCase& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += (line.empty() ? "" : " ") + a;
        SCOPED_TRACE("command line \"" + line + "\"");
        const Outcome outcome = RunMain(c.args);
        EXPECT_EQ(outcome.started, c.started);
        EXPECT_EQ(outcome.hostWindow, c.hostWindow);
        EXPECT_EQ(outcome.errorNumber, c.errorNumber);
    }
}

TEST_F(StartUp, TwipsPerPixelAreRoundedHalfToEven) {
    const struct {
        double dpi;   // 0: no Xft.dpi resource, 96 dots per inch
        std::int16_t twips;
    } cases[] = {
        {0, 15},
        {100, 14},   // 14.4
        {320, 4},    // 4.5 goes down to the even 4
        {576, 2},    // 2.5 goes down to the even 2
        {288, 5},    // exactly 5
        {1440.0 / 7.5, 8},   // 7.5 goes up to the even 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(c.dpi));
        const Outcome outcome = RunMain({"/x"}, c.dpi);
        EXPECT_EQ(outcome.twipsX, c.twips);
        EXPECT_EQ(outcome.twipsY, c.twips);
    }
    RunMain({"/x"}, 0);   // leave the server as it was
}

// Collects the windows that get mapped on the server while it lives.
class MapWatch {
public:
    explicit MapWatch(OtherClient& client) : client_(client) {
        XSelectInput(client_.dpy(), DefaultRootWindow(client_.dpy()), SubstructureNotifyMask);
        XSync(client_.dpy(), False);
    }
    std::vector<Window> Mapped() {
        XSync(client_.dpy(), False);
        while (XPending(client_.dpy())) {
            XEvent ev;
            XNextEvent(client_.dpy(), &ev);
            if (ev.type == MapNotify) mapped_.push_back(ev.xmap.window);
        }
        return mapped_;
    }

private:
    OtherClient& client_;
    std::vector<Window> mapped_;
};

TEST_F(StartUp, ViewerDoesNotStartWhileAWindowWithTheCaptionExists) {
    // Another process's settings window.
    {
        auto settings = StartProgram({"/c"});
        OtherClient client;
        ASSERT_TRUE(testsupport::WaitFor([&] {
            const Window w = client.FindByCaption(kCaption);
            XWindowAttributes a;
            return w != 0 && XGetWindowAttributes(client.dpy(), w, &a) && a.map_state == IsViewable;
        }));
        MapWatch watch(client);
        auto viewer = StartProgram({"/s"});
        EXPECT_EQ(viewer->Wait(), 0);
        EXPECT_TRUE(watch.Mapped().empty());
        EXPECT_EQ(client.FindByCaption(kFatalTitle), 0u);
        EXPECT_TRUE(settings->Running());
    }
    // A hidden window of another client counts as well; so does an empty command line.
    {
        OtherClient client;
        const Window hidden = client.MakeWindow(0, 0, 10, 10, false);
        XStoreName(client.dpy(), hidden, kCaption);
        XSync(client.dpy(), False);
        MapWatch watch(client);
        auto viewer = StartProgram({});
        EXPECT_EQ(viewer->Wait(), 0);
        EXPECT_TRUE(watch.Mapped().empty());
    }
    // Once no such window exists, the viewer starts (and meets the missing GLX). The server drops the
    // windows of a client that has gone in its own time.
    {
        OtherClient client;
        ASSERT_TRUE(testsupport::WaitFor([&] { return client.FindByCaption(kCaption) == 0; }));
        auto viewer = StartProgram({"/s"});
        EXPECT_TRUE(testsupport::WaitFor([&] { return client.FindByCaption(kFatalTitle) != 0; }));
        EXPECT_TRUE(viewer->Running());
    }
}

TEST_F(StartUp, BadHandleOrNoDisplayEndsWithOneLineAndNoWindow) {
    const std::vector<std::string> badHandles[] = {{"/p", "2147483648"}, {"/P99999999999"}, {"/a", "-3E9"}};
    for (const auto& args : badHandles) {
        SCOPED_TRACE(args[0]);
        OtherClient client;
        MapWatch watch(client);
        auto program = StartProgram(args);
        EXPECT_EQ(program->Wait(), 1);
        const std::string err = program->Stderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(watch.Mapped().empty());
        EXPECT_EQ(client.FindByCaption(kCaption), 0u);
    }

    Child noDisplay(testsupport::ProgramPath(), {"/s"}, {{"DISPLAY", ""}});
    EXPECT_EQ(noDisplay.Wait(), 1);
    const std::string err = noDisplay.Stderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(StartUp, SettingsWindowRunsUntilClosed) {
    OtherClient client;
    auto settings = StartProgram({"/c"});
    Window window = 0;
    ASSERT_TRUE(testsupport::WaitFor([&] { return (window = client.FindByCaption(kCaption)) != 0; }));
    XWindowAttributes attributes;
    ASSERT_TRUE(testsupport::WaitFor([&] {
        XGetWindowAttributes(client.dpy(), window, &attributes);
        return attributes.map_state == IsViewable;
    }));
    // 9750 x 3615 twips of client area at 15 twips a pixel, centred on the 1024 x 768 screen.
    EXPECT_EQ(attributes.width, 650);
    EXPECT_EQ(attributes.height, 241);
    EXPECT_EQ(attributes.x, (1024 - 650) / 2);
    EXPECT_EQ(attributes.y, (768 - 241) / 2);
    // Its one picture box: 9735 x 3615 twips at the top left corner.
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(client.dpy(), window, &root, &parent, &children, &count);
    ASSERT_EQ(count, 1u);
    XWindowAttributes box;
    XGetWindowAttributes(client.dpy(), children[0], &box);
    XFree(children);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.width + 2 * box.border_width, 649);
    EXPECT_EQ(box.height + 2 * box.border_width, 241);
    EXPECT_TRUE(settings->Running());

    testsupport::SendCloseRequest(client.dpy(), window);
    EXPECT_EQ(settings->Wait(), 0);
}

}  // namespace
