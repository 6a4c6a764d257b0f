/*
 * Lets a test change two results while a guard object lives: each constructor sets a file-scope
 * optional and each destructor resets it. The glGetIntegerv wrapper calls the real function, then
 * overwrites a GL_MAX_TEXTURE_SIZE answer with the reported size. The renameat wrapper renames
 * first and, on success, when the new name's last part equals the stored name, rewrites that file
 * through the same folder descriptor, on every such rename while the guard lives.
 */
#include "support/viewer/intercepted.h"

#include <GL/gl.h>
#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

namespace testsupport {

namespace {

std::optional<GLint> reportedMaxTextureSize;

struct Replacement {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
std::optional<Replacement> replacement;

// Puts the bytes in place of the file's content, through the same folder the rename used.
void Overwrite(int folder, const char* name, const std::vector<std::uint8_t>& bytes) {
    // Without O_CREAT, a name gone after the rename is left alone; O_TRUNC drops the saved bytes
    // first.
    const int fd = openat(folder, name, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A failed or zero-byte write ends the loop, leaving only the part already written.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

std::string LastPart(const char* path) {
    const std::string text(path);
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace

ReportedMaxTextureSize::ReportedMaxTextureSize(int size) { reportedMaxTextureSize = size; }
ReportedMaxTextureSize::~ReportedMaxTextureSize() { reportedMaxTextureSize.reset(); }

ReplacedOnceSaved::ReplacedOnceSaved(std::string_view windowsPath, std::vector<std::uint8_t> bytes) {
    // A path like "C:\dir\scratch.bmp" yields "scratch.bmp"; a path without a backslash is used
    // whole.
    const std::size_t separator = windowsPath.rfind('\\');
    const std::string_view name = separator == std::string_view::npos ? windowsPath : windowsPath.substr(separator + 1);
    replacement = Replacement{std::string(name), std::move(bytes)};
}
ReplacedOnceSaved::~ReplacedOnceSaved() { replacement.reset(); }

}  // namespace testsupport

extern "C" {

void __real_glGetIntegerv(GLenum pname, GLint* data);
int __real_renameat(int oldFolder, const char* oldName, int newFolder, const char* newName);

void __wrap_glGetIntegerv(GLenum pname, GLint* data) {
    __real_glGetIntegerv(pname, data);
    if (pname == GL_MAX_TEXTURE_SIZE && testsupport::reportedMaxTextureSize && data)
        *data = *testsupport::reportedMaxTextureSize;
}

int __wrap_renameat(int oldFolder, const char* oldName, int newFolder, const char* newName) {
    const int result = __real_renameat(oldFolder, oldName, newFolder, newName);
    using testsupport::replacement;
    if (result == 0 && replacement && testsupport::LastPart(newName) == replacement->name)
        testsupport::Overwrite(newFolder, newName, replacement->bytes);
    return result;
}

}  // extern "C"
