// The screen-saver password provider.
#pragma once
#include "platform/types.h"

namespace platform {

constexpr DWORD ERROR_NOT_SUPPORTED = 50;

// Asks the provider to change the password, in a dialog owned by the given window. Returns 0 on success.
DWORD PwdChangePasswordA(const char* provider, HWND owner, DWORD reserved1, DWORD reserved2);

}  // namespace platform
