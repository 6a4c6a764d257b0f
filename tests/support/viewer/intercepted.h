// The test programs that run the viewer are linked with two library calls wrapped (--wrap): what the
// program asks OpenGL for its largest texture size, and the moment its scratch bitmap gets its name.
// Nothing changes unless a test asks for it here.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace testsupport {

// While one lives, glGetIntegerv reports this largest texture size, as another renderer would.
class ReportedMaxTextureSize {
public:
    explicit ReportedMaxTextureSize(int size);
    ~ReportedMaxTextureSize();
    ReportedMaxTextureSize(const ReportedMaxTextureSize&) = delete;
    ReportedMaxTextureSize& operator=(const ReportedMaxTextureSize&) = delete;
};

// While one lives, a file that is saved under the Windows path (written under a temporary name, then
// renamed into place) holds these bytes instead, as if someone had changed it right after the save.
class ReplacedOnceSaved {
public:
    ReplacedOnceSaved(std::string_view windowsPath, std::vector<std::uint8_t> bytes);
    ~ReplacedOnceSaved();
    ReplacedOnceSaved(const ReplacedOnceSaved&) = delete;
    ReplacedOnceSaved& operator=(const ReplacedOnceSaved&) = delete;
};

}  // namespace testsupport
