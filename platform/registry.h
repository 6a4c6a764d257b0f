// The registry, read-only, from registry export files in the prefix.
//
// $TAVIRMO_PREFIX/user.reg holds HKEY_CURRENT_USER and $TAVIRMO_PREFIX/system.reg HKEY_LOCAL_MACHINE, in
// the format regedit exports ("REGEDIT4", or "Windows Registry Editor Version 5.00", usually UTF-16LE
// with a byte-order mark). The other root keys are empty. A missing or unreadable file is an empty hive;
// a line that cannot be read is skipped. Key and value names compare without regard to letter case.
// A hive file is read when a key of it is opened; the opened key keeps what it saw then.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace platform {

// A key handle: a predefined root key, or an opaque 32-bit value for a key that was opened.
using HKEY = std::int32_t;

constexpr HKEY HKEY_CLASSES_ROOT = static_cast<HKEY>(0x80000000u);
constexpr HKEY HKEY_CURRENT_USER = static_cast<HKEY>(0x80000001u);
constexpr HKEY HKEY_LOCAL_MACHINE = static_cast<HKEY>(0x80000002u);
constexpr HKEY HKEY_USERS = static_cast<HKEY>(0x80000003u);
constexpr HKEY HKEY_PERFORMANCE_DATA = static_cast<HKEY>(0x80000004u);
constexpr HKEY HKEY_CURRENT_CONFIG = static_cast<HKEY>(0x80000005u);
constexpr HKEY HKEY_DYN_DATA = static_cast<HKEY>(0x80000006u);

// Results of the Reg* calls.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

// Access rights. Only the reading ones are granted.
constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_NOTIFY = 0x0010;
constexpr DWORD KEY_WOW64_64KEY = 0x0100;
constexpr DWORD KEY_WOW64_32KEY = 0x0200;
constexpr DWORD READ_CONTROL = 0x00020000;
constexpr DWORD KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;  // 0x20019

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Opens subKey below key (a root key or an opened key; an empty or null subKey opens the key itself
// again). ERROR_FILE_NOT_FOUND when no such key exists, ERROR_INVALID_HANDLE for an unknown key,
// ERROR_ACCESS_DENIED when anything beyond reading is asked for.
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, DWORD samDesired, HKEY* result);

// Reads a value of an opened key (a null or empty name is the key's default value). type, data and
// dataSize may each be null. dataSize holds the buffer's size on the way in and the value's size on the
// way out; when the buffer is too small the call gives ERROR_MORE_DATA and the size it needs, and the
// buffer is left as it was. Texts come back with their terminating NUL, in UTF-8. ERROR_FILE_NOT_FOUND
// when the value does not exist.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);

// Closes an opened key; closing a root key does nothing. ERROR_INVALID_HANDLE for an unknown key.
LONG RegCloseKey(HKEY key);

// For tests: the number of keys opened and not yet closed, and the number of Reg* calls made so far.
int RegOpenKeyCount();
std::uint64_t RegCallCount();

}  // namespace platform
