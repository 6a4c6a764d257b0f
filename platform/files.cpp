#include "platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/errors.h"

namespace platform {

namespace {

constexpr mode_t kPrefixMode = 0700;     // the prefix and drive_c: private to the user
constexpr mode_t kNewFolderMode = 0777;  // MkDir; the umask applies
constexpr mode_t kNewFileMode = 0666;    // files the program makes; the umask applies
constexpr const char* kDriveCFolder = "/drive_c";

[[noreturn]] void Raise(int number) { throw RuntimeError(number); }

// The runtime error for a failed system call. ENOENT means different things to different statements
// (a missing file, or a missing folder), so the caller says which.
[[noreturn]] void RaiseErrno(int err, int notFound) {
    switch (err) {
        case ENOENT: Raise(notFound);
        case ENOTDIR: Raise(ErrPathNotFound);
        case ENAMETOOLONG: Raise(ErrBadFileNameOrNumber);
        case ENOSPC:
        case EDQUOT:
        case EFBIG: Raise(ErrDiskFull);
        case EMFILE:
        case ENFILE: Raise(ErrTooManyFiles);
        case EACCES:
        case EPERM:
        case EROFS:
        case EBUSY:
        case EISDIR:
        case EEXIST:
        case ENOTEMPTY:
        case ETXTBSY: Raise(ErrPathFileAccess);
        default: Raise(ErrDeviceIO);
    }
}

std::string Getenv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string CurrentFolder() {
    std::vector<char> buf(4096);
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

std::string HomeFolder() {
    std::string home = Getenv("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    return home.empty() ? "/" : home;
}

// Host path with "." and ".." resolved lexically and no doubled or trailing slashes; relative paths are
// taken from the current folder. ".." at the root stays at the root, as the host does it.
std::string NormalHostPath(std::string_view path) {
    std::string full = path.starts_with('/') ? std::string(path) : CurrentFolder() + "/" + std::string(path);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= full.size()) {
        std::size_t end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

// Makes the folder and any missing parents; folders made here get exactly the given mode.
void MakeFolders(const std::string& path, mode_t mode) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), mode) == 0) chmod(part.c_str(), mode);
        if (slash == std::string::npos) break;
    }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

struct MappedPath {
    std::string host;
    bool driveRoot = false;
};

MappedPath Resolve(std::string_view windowsPath) {
    if (windowsPath.empty()) Raise(ErrBadFileNameOrNumber);
    if (windowsPath.find('\0') != std::string_view::npos) Raise(ErrBadFileNameOrNumber);

    char drive = 'C';
    std::string_view rest = windowsPath;
    if (windowsPath.size() >= 2 && windowsPath[1] == ':') {
        const unsigned char letter = static_cast<unsigned char>(windowsPath[0]);
        if (!std::isalpha(letter)) Raise(ErrBadFileNameOrNumber);
        drive = static_cast<char>(std::toupper(letter));
        rest = windowsPath.substr(2);
    } else if (windowsPath.size() >= 2 && IsSeparator(windowsPath[0]) && IsSeparator(windowsPath[1])) {
        Raise(ErrPathNotFound);  // a network path (\\server\share): there is no network drive
    }
    if (drive != 'C' && drive != 'Z') Raise(ErrPathNotFound);
    if (rest.find(':') != std::string_view::npos) Raise(ErrBadFileNameOrNumber);

    // Every path is taken from the drive's root: the current folder of each drive is its root.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        const std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) Raise(ErrPathNotFound);  // never above the drive's root
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }

    MappedPath mapped;
    if (drive == 'C') {
        mapped.host = PrefixFolder() + kDriveCFolder;
        MakeFolders(mapped.host, kPrefixMode);
    }
    for (std::string_view p : parts) {
        mapped.host += '/';
        mapped.host += p;
    }
    if (mapped.host.empty()) mapped.host.push_back('/');
    mapped.driveRoot = parts.empty();
    return mapped;
}

std::string ParentOf(const std::string& host) {
    const std::size_t slash = host.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

bool IsFolder(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error for a name that does not exist: the file is missing, or already its folder is.
[[noreturn]] void RaiseMissing(const std::string& host, int fileMissing) {
    Raise(IsFolder(ParentOf(host)) ? fileMissing : ErrPathNotFound);
}

std::vector<std::uint8_t> ReadHostFile(const std::string& host) {
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) RaiseErrno(errno, ErrFileNotFound);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            RaiseErrno(err, ErrFileNotFound);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    close(fd);
    return bytes;
}

// Writes all bytes at the descriptor's position; 0 or the errno of the failure.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Writes the file under a temporary name beside it and renames it into place, so a failure (a full
// disk) leaves neither a short file nor a damaged old one.
void WriteHostFile(const std::string& host, std::span<const std::uint8_t> bytes, mode_t mode) {
    if (!IsFolder(ParentOf(host))) Raise(ErrPathNotFound);
    if (IsFolder(host)) Raise(ErrPathFileAccess);

    static std::atomic<unsigned> counter{0};
    const std::string parent = ParentOf(host);
    const std::string name = host.substr(host.rfind('/') + 1);
    int fd = -1;
    std::string temp;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = (parent == "/" ? "" : parent) + "/." + name + ".tmp-" + std::to_string(getpid()) + "-" +
               std::to_string(counter++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && (errno != EEXIST || attempt > 100)) RaiseErrno(errno, ErrPathNotFound);
    }

    int err = WriteAll(fd, bytes.data(), bytes.size());
    if (close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && rename(temp.c_str(), host.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(temp.c_str());
        RaiseErrno(err, ErrPathNotFound);
    }
}

}  // namespace

std::string PrefixFolder() {
    std::string prefix = Getenv("TAVIRMO_PREFIX");
    if (prefix.empty()) {
        std::string data = Getenv("XDG_DATA_HOME");
        if (!data.starts_with('/')) data = HomeFolder() + "/.local/share";  // relative values are ignored
        prefix = data + "/tavirmo";
    }
    prefix = NormalHostPath(prefix);
    MakeFolders(prefix, kPrefixMode);
    return prefix;
}

std::string MapPath(std::string_view windowsPath) { return Resolve(windowsPath).host; }

std::string HostToWindowsPath(std::string_view hostPath) {
    std::string path = NormalHostPath(hostPath);
    std::string out = "Z:";
    for (char c : path) out += c == '/' ? '\\' : c;
    return out;
}

void Kill(std::string_view path) {
    const std::string host = MapPath(path);
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) RaiseMissing(host, ErrFileNotFound);
        RaiseErrno(errno, ErrFileNotFound);
    }
    if (S_ISDIR(st.st_mode)) Raise(ErrFileNotFound);  // Kill deletes files only
    if (unlink(host.c_str()) != 0) RaiseErrno(errno, ErrFileNotFound);
}

void MkDir(std::string_view path) {
    const std::string host = MapPath(path);
    struct stat st;
    if (lstat(host.c_str(), &st) == 0) Raise(ErrPathFileAccess);
    if (!IsFolder(ParentOf(host))) Raise(ErrPathNotFound);
    if (mkdir(host.c_str(), kNewFolderMode) != 0) RaiseErrno(errno, ErrPathNotFound);
}

void RmDir(std::string_view path) {
    const MappedPath mapped = Resolve(path);
    if (mapped.driveRoot) Raise(ErrPathFileAccess);
    struct stat st;
    if (lstat(mapped.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) Raise(ErrPathNotFound);
    if (rmdir(mapped.host.c_str()) != 0) RaiseErrno(errno, ErrPathNotFound);
}

void FileCopy(std::string_view source, std::string_view destination) {
    const std::string from = MapPath(source);
    const std::string to = MapPath(destination);
    struct stat st;
    if (stat(from.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) RaiseMissing(from, ErrFileNotFound);
        RaiseErrno(errno, ErrFileNotFound);
    }
    if (S_ISDIR(st.st_mode)) Raise(ErrFileNotFound);
    if (!S_ISREG(st.st_mode)) Raise(ErrPathFileAccess);
    if (!IsFolder(ParentOf(to))) Raise(ErrPathNotFound);
    if (IsFolder(to)) Raise(ErrPathFileAccess);
    const std::vector<std::uint8_t> bytes = ReadHostFile(from);
    WriteHostFile(to, bytes, st.st_mode & 0777);  // a program stays executable
}

void WriteWholeFile(std::string_view path, std::span<const std::uint8_t> bytes) {
    WriteHostFile(MapPath(path), bytes, kNewFileMode);
}

BinaryFile::BinaryFile(std::string_view path) {
    const std::string host = MapPath(path);
    fd_ = open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode);
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
        // With no access named, the runtime settles for reading, then for writing.
        const int err = errno;
        fd_ = open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) fd_ = open(host.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) errno = err;
    }
    // The file would have been created, so a missing name means a missing folder.
    if (fd_ < 0) RaiseErrno(errno, ErrPathNotFound);
}

BinaryFile::~BinaryFile() {
    if (fd_ >= 0) close(fd_);
}

std::size_t BinaryFile::Get(void* buffer, std::size_t size) {
    if (fd_ < 0) Raise(ErrBadFileNameOrNumber);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd_, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseErrno(errno == EBADF ? EACCES : errno, ErrDeviceIO);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < size) lseek(fd_, static_cast<off_t>(size - got), SEEK_CUR);
    return got;
}

void BinaryFile::Put(const void* buffer, std::size_t size) {
    if (fd_ < 0) Raise(ErrBadFileNameOrNumber);
    const int err = WriteAll(fd_, static_cast<const std::uint8_t*>(buffer), size);
    if (err != 0) RaiseErrno(err == EBADF ? EACCES : err, ErrDeviceIO);
}

void BinaryFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) RaiseErrno(errno, ErrDeviceIO);
}

}  // namespace platform
