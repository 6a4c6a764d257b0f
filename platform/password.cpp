#include "platform/password.h"

namespace platform {

DWORD PwdChangePasswordA(const char* provider, HWND owner, DWORD reserved1, DWORD reserved2) {
    (void)provider;
    (void)owner;
    (void)reserved1;
    (void)reserved2;
    return ERROR_NOT_SUPPORTED;
}

}  // namespace platform
