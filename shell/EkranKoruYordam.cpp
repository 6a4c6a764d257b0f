// Start-up: reads the screen-saver command line and starts one mode.
#include "shell/EkranKoruYordam.h"

#include <string_view>

#include "platform/convert.h"
#include "platform/forms.h"
#include "platform/password.h"
#include "platform/windows.h"
#include "shell/FrmAyarlar.h"
#include "shell/FrmOnizleme.h"
#include "viewer/Caption.h"
#include "viewer/Form1.h"

namespace EkranKoruYordam {

using namespace platform;

HWND HostWindow = 0;
std::int16_t ScreenTwipsX = 0;
std::int16_t ScreenTwipsY = 0;

namespace {

// The first two characters of the argument text choose the mode; the rest names a window.
constexpr std::size_t kModeLength = 2;
constexpr const char* kPasswordProvider = "SCRSAVE";

std::string ModeOf(std::string_view arguments) {
    std::string mode(arguments.substr(0, kModeLength));
    for (char& c : mode)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return mode.empty() ? "/S" : mode;
}

// The window handle after the mode, read leniently. Out of the 32-bit range raises an overflow error.
HWND HandleFromArguments() {
    const std::string_view arguments = Command();
    const std::string_view rest = arguments.size() > kModeLength ? arguments.substr(kModeLength) : "";
    return CLng(Val(rest));
}

}  // namespace

void Main() {
    ScreenTwipsX = CInt(Screen.TwipsPerPixelX());
    ScreenTwipsY = CInt(Screen.TwipsPerPixelY());

    const std::string mode = ModeOf(Command());
    if (mode == "/C") {
        FrmAyarlar().Show();
    } else if (mode == "/S") {
        if (!NotRunning(kCaption)) return;
        Form1().Show();
    } else if (mode == "/P") {
        HostWindow = HandleFromArguments();
        FrmÖnizleme().Load();
    } else if (mode == "/A") {
        ChangePassword();
    }
}

bool NotRunning(const std::string& caption) { return FindWindowA(nullptr, caption.c_str()) == 0; }

void ChangePassword() {
    HostWindow = HandleFromArguments();
    PwdChangePasswordA(kPasswordProvider, HostWindow, 0, 0);
}

}  // namespace EkranKoruYordam
