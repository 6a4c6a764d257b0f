// System information.
#pragma once
#include "platform/types.h"

namespace platform {

// The system directory, "C:\WINDOWS\SYSTEM" (a folder in the prefix, made when first asked for).
// Writes it with its terminating NUL and returns its length. When size is too small, nothing is written
// and the result is the size needed, NUL included.
UINT GetSystemDirectoryA(char* buffer, UINT size);

}  // namespace platform
