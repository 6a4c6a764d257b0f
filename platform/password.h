// The screen-saver password provider "SCRSAVE".
//
// It keeps a salted one-way hash of the password (yescrypt, through libcrypt) in
// $TAVIRMO_PREFIX/scrsave.pwd, mode 0600, and never the password itself; no file means no password.
// Passwords are asked for in small modal dialogs with masked fields, held only while they are needed
// and wiped afterwards; nothing logs or prints them.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace platform {

constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_WRITE_FAULT = 29;             // the password file could not be written
constexpr DWORD ERROR_INVALID_PASSWORD = 86;        // the new password and its confirmation differ
constexpr DWORD ERROR_BAD_PROVIDER = 1204;          // a provider other than "SCRSAVE"
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_WRONG_PASSWORD = 1323;        // the old password is not the stored one
constexpr DWORD ERROR_INTERNAL_ERROR = 1359;        // the stored hash cannot be read or made
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400; // the owner names no window

// The captions of the two dialogs.
inline constexpr const char* kChangePasswordCaption = "Change Password";
inline constexpr const char* kVerifyPasswordCaption = "Screen Saver";

// Asks the provider to change the password, in a dialog owned by the given window (0: none): the old
// password when one is set, and the new one twice. An empty new password removes the password.
// When the change cannot be made (the old password is wrong, the two new ones differ, the stored hash
// cannot be trusted, the file cannot be written) the dialog says why in a line and stays open for
// another try; nothing changes on disk. Returns 0 on success. When the user cancels: the error code of
// the last refused try, or ERROR_CANCELLED when there was none; ERROR_BAD_PROVIDER and
// ERROR_INVALID_WINDOW_HANDLE at once, without a dialog.
DWORD PwdChangePasswordA(const char* provider, HWND owner, DWORD reserved1, DWORD reserved2);

// Asks for the password in a dialog owned by the window and checks it. TRUE at once when no password
// is set; TRUE when it matches; FALSE on a wrong password, on cancel, and when the stored hash cannot
// be read or trusted (a file that is not the user's own, or that others may write, or a hash of
// another kind or a higher cost than the provider writes), which the dialog then says.
BOOL VerifyScreenSavePwd(HWND owner);

// For tests: how many times a password has been hashed, to check it or to store it.
std::uint64_t PasswordHashCount();

}  // namespace platform
