#include "platform/system.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/files.h"

namespace platform {
namespace {

constexpr const char* kSystemDirectory = "C:\\WINDOWS\\SYSTEM";
constexpr const char* kSystemFolders[] = {"C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"};
constexpr mode_t kFolderMode = 0777;  // the umask applies; the prefix above is private already

// The folder stands as it would on a Windows system, so programs can copy files into it.
void MakeSystemFolders() {
    for (const char* folder : kSystemFolders) mkdir(MapPath(folder).c_str(), kFolderMode);
}

}  // namespace

UINT GetSystemDirectoryA(char* buffer, UINT size) {
    const auto length = static_cast<UINT>(std::strlen(kSystemDirectory));
    if (!buffer || size <= length) return length + 1;
    MakeSystemFolders();
    std::memcpy(buffer, kSystemDirectory, length + 1);
    return length;
}

}  // namespace platform
