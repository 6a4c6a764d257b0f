/*
 * Keeps the process-wide state of the platform layer (command line, an optional program path, an
 * end handler) in one lazily built ProcessState, which the free functions set and read.
 * Application and Screen answer from that state and from the open display, and Screen turns pixels
 * into twips by the screen's dpi. End runs the handler, flushes output, calls RemoveListedNames
 * and leaves through _exit, so static destructors do not run.
 */
#include "platform/application.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/cleanup.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "platform/display.h"

namespace platform {

Application App;
ScreenObject Screen;

namespace {

constexpr float kTwipsPerInch = 1440.0f;

struct ProcessState {
    std::string commandLine;
    std::string programPath;
    std::function<void()> endHandler;
};

// A function-local static exists on first use, whatever order other statics are built in.
ProcessState& State() {
    static ProcessState state;
    return state;
}

// A path given to SetProgramPath wins; otherwise the /proc/self/exe link, or an empty path if that
// cannot be read.
std::filesystem::path ProgramFile() {
    if (!State().programPath.empty()) return State().programPath;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe;
}

bool AnyFormLoaded() { return !Form::LoadedForms().empty(); }

}  // namespace

// --- Application and Screen -------------------------------------------------------------------------

void Application::SetTaskVisible(bool visible) {
    taskVisible_ = visible;
    for (Form* f : Form::LoadedForms()) SetSkipTaskbar(f->hWnd(), !visible);
}

std::string Application::Path() const {
    std::filesystem::path folder = std::filesystem::absolute(ProgramFile()).parent_path();
    return HostToWindowsPath(folder.string());
}

std::string Application::EXEName() const { return ProgramFile().stem().string(); }

// At 96 dpi a pixel is 1440 / 96 = 15 twips.
float ScreenObject::TwipsPerPixelX() const { return kTwipsPerInch / static_cast<float>(ScreenDpi()); }
float ScreenObject::TwipsPerPixelY() const { return kTwipsPerInch / static_cast<float>(ScreenDpi()); }
int ScreenObject::PixelWidth() const { return DisplayOpen() ? DisplayWidth(Dpy(), ScreenNumber()) : 0; }
int ScreenObject::PixelHeight() const { return DisplayOpen() ? DisplayHeight(Dpy(), ScreenNumber()) : 0; }
float ScreenObject::Width() const { return static_cast<float>(PixelWidth()) * TwipsPerPixelX(); }
float ScreenObject::Height() const { return static_cast<float>(PixelHeight()) * TwipsPerPixelY(); }

// --- Process -------------------------------------------------------------------------------------

void SetCommandLine(int argc, char** argv) {
    std::string text;
    // Drops argv[0] and joins the rest with single spaces: "tavirmo", "/S" gives "/S".
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    State().commandLine = std::move(text);
}

const std::string& Command() { return State().commandLine; }

void SetProgramPath(const std::string& hostPath) { State().programPath = hostPath; }

void SetEndHandler(std::function<void()> handler) { State().endHandler = std::move(handler); }

// A handler that throws skips the flush, the removal and the exit.
void End() {
    if (auto handler = State().endHandler) handler();  // a test's handler leaves by an exception
    std::fflush(nullptr);
    RemoveListedNames();
    _exit(0);
}

void RunWhileFormsLoaded() {
    // RunMessageLoop loops while AnyFormLoaded holds, so it stops once the last form unloads.
    if (!AnyFormLoaded()) return;
    RunMessageLoop(AnyFormLoaded);
}

}  // namespace platform
