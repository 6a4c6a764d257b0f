/*
 * Owns descriptors and implements whole-file reads and writes that retry on EINTR, plus the
 * replace-by-rename that every writer uses. ReplaceFile clears leftover temporaries, creates a
 * uniquely named temporary that is listed for removal at exit, and feeds it the pieces from
 * nextPiece through WriteAll. It then optionally fsyncs, renames over the name and, when durable,
 * syncs the folder.
 */
#include "platform/fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/cleanup.h"

namespace platform {
namespace {

// Bytes taken per read call, held in a stack buffer.
constexpr std::size_t kReadChunk = 65536;
constexpr int kTempNameAttempts = 100;

}  // namespace

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) close(fd_);
}

// The self-check keeps a self-move from closing the descriptor it would then keep.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

UniqueFd OpenForReading(int folder, const char* name, int extraFlags, struct stat& st) {
    UniqueFd fd(openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags));
    // When fstat fails, the returned empty handle closes the opened descriptor.
    if (fd && fstat(fd.Get(), &st) != 0) return UniqueFd();
    return fd;
}

int ReadAll(int fd, std::vector<std::uint8_t>& bytes, std::size_t limit) {
    std::uint8_t chunk[kReadChunk];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        bytes.insert(bytes.end(), chunk, chunk + n);
        // The limit is checked after appending, so bytes may exceed limit by up to one chunk.
        if (bytes.size() > limit) return EFBIG;
    }
}

int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A short write advances past what was written and loops for the rest.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

void SyncFolder(int at, const char* path) {
    const UniqueFd fd(openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) fsync(fd.Get());
}

FilePieces OnePiece(std::span<const std::uint8_t> bytes) {
    // The first call returns bytes and sets given; every later call returns an empty span.
    return [bytes, given = false]() mutable {
        return std::exchange(given, true) ? std::span<const std::uint8_t>() : bytes;
    };
}

int ReplaceFile(int folder, const std::string& name, const Replacement& how, const FilePieces& nextPiece) {
    const std::string stem(how.tempStem);
    RemoveLeftoverTemporaries(folder, stem);

    static std::atomic<unsigned> counter{0};
    UniqueFd file;
    std::string temp;
    RemovedAtExit listed;
    for (int attempt = 0; !file; ++attempt) {
        // The pid and a process-wide counter make names like stem + "4321-7".
        temp = stem + std::to_string(getpid()) + "-" + std::to_string(counter++);
        listed = RemovedAtExit(folder, temp);  // before it exists: no moment leaves it unlisted
        file = UniqueFd(openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, how.mode));
        // Only EEXIST retries, so at most 102 names are tried before giving up.
        if (!file && (errno != EEXIST || attempt > kTempNameAttempts)) return errno;
    }

    // The open mode is cut by the umask, so exactMode sets it again with fchmod.
    int err = how.exactMode && fchmod(file.Get(), how.mode) != 0 ? errno : 0;
    while (err == 0) {
        const std::span<const std::uint8_t> piece = nextPiece();
        if (piece.empty()) break;
        err = WriteAll(file.Get(), piece);
    }
    if (err == 0 && how.durable && fsync(file.Get()) != 0) err = errno;
    // A failing close counts too, but the first error found is the one returned.
    if (close(file.Release()) != 0 && err == 0) err = errno;
    if (err == 0 && renameat(folder, temp.c_str(), folder, name.c_str()) != 0) err = errno;
    if (err != 0) {
        unlinkat(folder, temp.c_str(), 0);
        return err;
    }
    if (how.durable) SyncFolder(folder);
    return 0;
}

}  // namespace platform
