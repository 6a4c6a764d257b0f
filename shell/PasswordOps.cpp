// The shell's password facilities beside ChangePassword: the password check, the password-in-use test
// and the registry reader it uses.
#include <array>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/littleendian.h"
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

// A number written with the pattern "000": at least three digits.
std::string FormatThreeDigits(std::uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%03" PRIu32, number);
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
            // Least significant byte first, kept whole: every digit of an unsigned 32-bit number.
            result = FormatThreeDigits(platform::GetU32(data, 0));
        } else {
            // The data whole, less a terminating NUL where there is one.
            const DWORD length = size > 0 && data[size - 1] == 0 ? size - 1 : size;
            result.assign(data.begin(), data.begin() + length);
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
