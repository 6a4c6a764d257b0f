// Whole-file reading and writing on descriptors, and the one way every writer replaces a file: write a
// temporary beside it, flush it to the disk, rename it into place.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An open file descriptor, closed on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Opens a name in a folder (or AT_FDCWD) for reading, with the extra open flags given (O_NOFOLLOW), and
// fills st. Never blocks: a pipe put in a file's place must not hang the program. An empty handle, with
// errno set, when it cannot be opened or looked at.
UniqueFd OpenForReading(int folder, const char* name, int extraFlags, struct stat& st);

// Reads on to the end of the file. 0, the errno of a failed read, or EFBIG once more than limit bytes
// came; bytes then holds what was read.
int ReadAll(int fd, std::vector<std::uint8_t>& bytes,
            std::size_t limit = std::numeric_limits<std::size_t>::max());

// Writes every byte at the descriptor's position; 0 or the errno of the failure.
int WriteAll(int fd, std::span<const std::uint8_t> bytes);

// Flushes a folder's entries (a rename, a removal) to the disk: the folder named path inside the open
// folder at (or AT_FDCWD), or at itself.
void SyncFolder(int at, const char* path = ".");

// A file's content given piece by piece: each call gives the next piece, an empty one after the last.
// A piece need stay valid only until the next call.
using FilePieces = std::function<std::span<const std::uint8_t>()>;
// The pieces of content that is all in one piece.
FilePieces OnePiece(std::span<const std::uint8_t> bytes);

// How a file is replaced. The temporary is named tempStem, the process id, '-' and a number; the new
// file gets mode, less the umask unless exactMode. A durable replacement is flushed to the disk (file
// and folder) before and after the rename, so a power cut leaves the old file or the new one; a scratch
// file that lives for a moment skips the flush, which would cost more than the write.
struct Replacement {
    std::string_view tempStem;
    mode_t mode = 0;
    bool exactMode = false;
    bool durable = false;
};

// Replaces the name in the folder (never through a link) by a file of the given pieces, so that the name
// always holds either the old file or the whole new one: a failure (a full disk) leaves the old one. The
// temporaries that processes which died left are removed first, and the one being written goes if the
// program is ended meanwhile. 0 or the errno of the failure.
int ReplaceFile(int folder, const std::string& name, const Replacement& how, const FilePieces& nextPiece);

}  // namespace platform
