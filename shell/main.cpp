// The program: sets up the runtime, runs Main and then the message loop while a window is loaded.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/assets.h"
#include "platform/cleanup.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "shell/EkranKoruYordam.h"

namespace {

constexpr const char* kAppTitle = "Tavirmo Sanal Tur";
constexpr int kExitFailure = 1;

std::string OwnExecutable(const char* argv0) {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return argv0 ? argv0 : "";
    return std::string(buffer, static_cast<std::size_t>(length));
}

// An error nothing handled ends the program; it is reported on one line.
int ReportRuntimeError(const platform::RuntimeError& error) {
    std::fprintf(stderr, "tavirmo: run-time error %d: %s\n", error.Number(), error.what());
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    platform::EndOnTerminationSignals();
    platform::SetCommandLine(argc, argv);
    platform::SetProgramPath(OwnExecutable(argc > 0 ? argv[0] : nullptr));
    platform::App.Title = kAppTitle;

    if (!platform::OpenDisplay()) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "tavirmo: cannot open the X display \"%s\"\n", name ? name : "");
        return kExitFailure;
    }

    try {
        platform::App.Icon = platform::LoadPicture(assets::Icon());
        EkranKoruYordam::Main();
        platform::RunWhileFormsLoaded();
    } catch (const platform::RuntimeError& error) {
        return ReportRuntimeError(error);
    }
    platform::CloseDisplay();
    return 0;
}
