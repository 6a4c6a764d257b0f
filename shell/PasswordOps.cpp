// The shell's password facilities beside ChangePassword: the password check, the password-in-use test
// and the registry reader it uses.
#include <array>
#include <cstdio>
#include <string>

#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/password.h"
#include "platform/registry.h"
#include "shell/EkranKoruYordam.h"
#include "viewer/Form1.h"

namespace EkranKoruYordam {

using namespace platform;

namespace {

// Only the predefined root keys are read from; as signed numbers they are the lowest seven.
constexpr std::int32_t kFirstRootKey = HKEY_CLASSES_ROOT;  // -2147483648
constexpr std::int32_t kLastRootKey = HKEY_DYN_DATA;       // -2147483642
constexpr DWORD kDataBufferSize = 255;
constexpr BYTE kBlank = ' ';
constexpr std::uint32_t kPasswordResultMask = 0xFFFF;  // the check's result is a 16-bit truth value

constexpr const char* kDesktopKey = "Control Panel\\Desktop";
constexpr const char* kUsePasswordValue = "ScreenSaveUsePassword";

// A number written with the pattern "000": at least three digits, whole.
std::string FormatThreeDigits(float number) {
    char text[64];
    std::snprintf(text, sizeof text, "%03.0f", static_cast<double>(number));
    return text;
}

}  // namespace

std::string ReadRegistryValue(std::int32_t rootKey, const std::string& subKey, const std::string& valueName) {
    if (rootKey < kFirstRootKey || rootKey > kLastRootKey) return "";
    HKEY opened = 0;
    if (RegOpenKeyExA(rootKey, subKey.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return "";

    std::array<BYTE, kDataBufferSize> data;
    data.fill(kBlank);
    DWORD size = kDataBufferSize;
    DWORD type = REG_NONE;
    std::string result;
    if (RegQueryValueExA(opened, valueName.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
        if (type == REG_DWORD) {
            // Least significant byte first; the top byte's term is added in double precision.
            const std::int32_t low =
                std::int32_t{data[0]} + std::int32_t{data[1]} * 256 + std::int32_t{data[2]} * 65536;
            const double sum = low + static_cast<double>(data[3]) * 16777216.0;
            const float number = static_cast<float>(sum);
            result = FormatThreeDigits(number);
        } else if (size > 0) {
            // Texts arrive with their terminating NUL; every type loses its last byte alike.
            result.assign(data.begin(), data.begin() + (size - 1));
        }
    }
    RegCloseKey(opened);
    return result;
}

bool PasswordInUse() {
    const std::string text = ReadRegistryValue(HKEY_CURRENT_USER, kDesktopKey, kUsePasswordValue);
    try {
        return Val(text) != 0.0;
    } catch (const RuntimeError&) {
        return true;  // a number too large to hold is not zero either
    }
}

bool VerifyPassword() {
    Form1Window& viewer = Form1();
    if (!viewer.Loaded()) viewer.Load();
    const BOOL result = VerifyScreenSavePwd(viewer.hWnd());
    return (static_cast<std::uint32_t>(result) & kPasswordResultMask) != 0;
}

}  // namespace EkranKoruYordam
