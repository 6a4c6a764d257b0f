#include "platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace platform {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;  // a prefix or drive_c the program makes
constexpr mode_t kNewFolderMode = 0777;      // MkDir; the umask applies
constexpr mode_t kNewFileMode = 0666;        // files the program makes; the umask applies
constexpr mode_t kWritableByOthers = 0022;   // group or others may write
constexpr const char* kDriveCFolder = "drive_c";

// Folders on the way to a name are opened only to be walked through.
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

[[noreturn]] void Raise(int number) { throw RuntimeError(number); }

// The runtime error for a failed system call. ENOENT means different things to different statements
// (a missing file, or a missing folder), so the caller says which.
[[noreturn]] void RaiseErrno(int err, int notFound) {
    switch (err) {
        case ENOENT: Raise(notFound);
        case ENOTDIR:
        case ELOOP: Raise(ErrPathNotFound);  // a file, or a link, where a folder should be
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

// Makes the missing folders of the path; each one made here gets exactly the private mode, whatever the
// umask took from it. Existing folders are left as they are.
void MakePrivateFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), kPrivateFolderMode) == 0) {
            const int fd = open(part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                fchmod(fd, kPrivateFolderMode);
                close(fd);
            }
        }
        if (slash == std::string::npos) break;
    }
}

// The same for one folder inside an open one.
void MakePrivateFolderAt(int parent, const char* name) {
    if (mkdirat(parent, name, kPrivateFolderMode) != 0) return;
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    fchmod(fd, kPrivateFolderMode);
    close(fd);
}

// The program writes only into folders of the user's own that no one else may write into: anyone who
// could would be able to swap what the program reads, writes and removes there.
bool Private(const struct stat& st) { return st.st_uid == geteuid() && (st.st_mode & kWritableByOthers) == 0; }

// Says once for each folder why the program leaves it alone.
void ReportNotPrivate(const std::string& folder, const struct stat& st) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    const std::lock_guard lock(mutex);
    if (!reported.insert(folder).second) return;
    const char* why = st.st_uid != geteuid() ? "another user owns it" : "others may write into it";
    std::fprintf(stderr, "tavirmo: not writing into %s: %s\n", folder.c_str(), why);
}

// Opens a folder of the prefix, without following a link, when the program may write into it; raises
// ErrPermissionDenied when it may not.
UniqueFd OpenPrivateFolder(int parent, const char* name, const std::string& host) {
    UniqueFd folder(openat(parent, name, kWalkFlags | O_NOFOLLOW));
    if (!folder) RaiseErrno(errno, ErrPathNotFound);
    struct stat st;
    if (fstat(folder.Get(), &st) != 0) RaiseErrno(errno, ErrPathNotFound);
    if (!S_ISDIR(st.st_mode)) Raise(ErrPathNotFound);
    if (!Private(st)) {
        ReportNotPrivate(host, st);
        Raise(ErrPermissionDenied);
    }
    return folder;
}

// drive_c, made when missing, opened.
UniqueFd OpenDriveC() {
    const std::string prefix = PrefixFolder();
    const UniqueFd prefixFolder = OpenPrivateFolder(AT_FDCWD, prefix.c_str(), prefix);
    MakePrivateFolderAt(prefixFolder.Get(), kDriveCFolder);
    return OpenPrivateFolder(prefixFolder.Get(), kDriveCFolder, prefix + "/" + kDriveCFolder);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A Windows path taken apart: its drive and the names below the drive's root.
struct WindowsPath {
    char drive = 'C';
    std::vector<std::string> names;
};

WindowsPath Parse(std::string_view windowsPath) {
    if (windowsPath.empty()) Raise(ErrBadFileNameOrNumber);
    if (windowsPath.find('\0') != std::string_view::npos) Raise(ErrBadFileNameOrNumber);

    WindowsPath parsed;
    std::string_view rest = windowsPath;
    if (windowsPath.size() >= 2 && windowsPath[1] == ':') {
        const unsigned char letter = static_cast<unsigned char>(windowsPath[0]);
        if (!std::isalpha(letter)) Raise(ErrBadFileNameOrNumber);
        parsed.drive = static_cast<char>(std::toupper(letter));
        rest = windowsPath.substr(2);
    } else if (windowsPath.size() >= 2 && IsSeparator(windowsPath[0]) && IsSeparator(windowsPath[1])) {
        Raise(ErrPathNotFound);  // a network path (\\server\share): there is no network drive
    }
    if (parsed.drive != 'C' && parsed.drive != 'Z') Raise(ErrPathNotFound);
    if (rest.find(':') != std::string_view::npos) Raise(ErrBadFileNameOrNumber);

    // Every path is taken from the drive's root: the current folder of each drive is its root.
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        const std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            if (parsed.names.empty()) Raise(ErrPathNotFound);  // never above the drive's root
            parsed.names.pop_back();
        } else if (!part.empty() && part != ".") {
            parsed.names.emplace_back(part);
        }
        start = end + 1;
    }
    return parsed;
}

// The drive's root, opened. C: is private to the user and follows no link below the prefix.
UniqueFd OpenDriveRoot(char drive) {
    if (drive == 'C') return OpenDriveC();
    UniqueFd root(open("/", kWalkFlags));
    if (!root) RaiseErrno(errno, ErrPathNotFound);
    return root;
}

// Where a statement acts: the open folder that holds the last name of the path.
struct Place {
    UniqueFd folder;
    std::string name;          // empty for the drive's root
    bool linksRefused = true;  // on C:, where no link is followed
    int NoFollow() const { return linksRefused ? O_NOFOLLOW : 0; }
};

// Opens the folders of the path one inside the other. A missing folder, a file or (on C:) a link in
// a folder's place raises ErrPathNotFound.
Place Locate(std::string_view windowsPath) {
    const WindowsPath parsed = Parse(windowsPath);
    Place place;
    place.linksRefused = parsed.drive == 'C';
    place.folder = OpenDriveRoot(parsed.drive);
    for (std::size_t i = 0; i + 1 < parsed.names.size(); ++i) {
        UniqueFd next(openat(place.folder.Get(), parsed.names[i].c_str(), kWalkFlags | place.NoFollow()));
        if (!next) RaiseErrno(errno, ErrPathNotFound);
        place.folder = std::move(next);
    }
    if (!parsed.names.empty()) place.name = parsed.names.back();
    return place;
}

// What stands at the place's name, the name itself when it is a link (follow: on Z:, what it names).
// 0, or the errno.
int StatName(const Place& place, struct stat& st, bool follow = false) {
    const int flags = follow && !place.linksRefused ? 0 : AT_SYMLINK_NOFOLLOW;
    return fstatat(place.folder.Get(), place.name.c_str(), &st, flags) == 0 ? 0 : errno;
}

// A link met on C: fails as a path that is not there.
void RefuseLink(const Place& place, const struct stat& st) {
    if (place.linksRefused && S_ISLNK(st.st_mode)) Raise(ErrPathNotFound);
}

std::vector<std::uint8_t> ReadWhole(const Place& place) {
    struct stat st;
    const UniqueFd fd = OpenForReading(place.folder.Get(), place.name.c_str(), place.NoFollow(), st);
    if (!fd) RaiseErrno(errno, ErrFileNotFound);
    if (!S_ISREG(st.st_mode)) Raise(ErrPathFileAccess);
    std::vector<std::uint8_t> bytes;
    if (const int err = ReadAll(fd.Get(), bytes)) RaiseErrno(err, ErrFileNotFound);
    return bytes;
}

// The temporary is a hidden name beside the file.
void WriteWhole(const Place& place, const FilePieces& nextPiece, mode_t mode) {
    if (place.name.empty()) Raise(ErrPathFileAccess);
    struct stat st;
    if (StatName(place, st) == 0) {
        RefuseLink(place, st);
        if (S_ISDIR(st.st_mode)) Raise(ErrPathFileAccess);
    }
    const std::string stem = "." + place.name + ".tmp-";
    if (const int err = ReplaceFile(place.folder.Get(), place.name, {stem, mode}, nextPiece))
        RaiseErrno(err, ErrPathNotFound);
}

void WriteWhole(const Place& place, std::span<const std::uint8_t> bytes, mode_t mode) {
    WriteWhole(place, OnePiece(bytes), mode);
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

    // A link in the prefix's path (a dotfile manager's) is followed once, when the prefix is first used;
    // from then on the program works in the folder it named.
    static std::mutex mutex;
    static std::string named, resolved;
    const std::lock_guard lock(mutex);
    if (prefix != named) {
        MakePrivateFolders(prefix);
        char* real = realpath(prefix.c_str(), nullptr);
        named = prefix;
        resolved = real ? real : prefix;
        std::free(real);
    } else {
        MakePrivateFolders(resolved);
    }
    return resolved;
}

UniqueFd OpenPrivatePrefix() {
    const std::string prefix = PrefixFolder();
    try {
        return OpenPrivateFolder(AT_FDCWD, prefix.c_str(), prefix);
    } catch (const RuntimeError&) {
        return UniqueFd();
    }
}

RemovedAtExit RemoveAtExit(std::string_view windowsPath) noexcept {
    try {
        const WindowsPath parsed = Parse(windowsPath);
        if (parsed.names.empty()) return RemovedAtExit();
        std::string relative;
        for (const std::string& name : parsed.names) relative += (relative.empty() ? "" : "/") + name;
        const UniqueFd root = OpenDriveRoot(parsed.drive);
        return RemovedAtExit(root.Get(), relative);
    } catch (const std::exception&) {
        return RemovedAtExit();
    }
}

std::string MapPath(std::string_view windowsPath) {
    const WindowsPath parsed = Parse(windowsPath);
    std::string host;
    if (parsed.drive == 'C') {
        host = PrefixFolder() + "/" + kDriveCFolder;
        try {
            OpenDriveC();  // made on first use
        } catch (const RuntimeError&) {
        }
    }
    for (const std::string& name : parsed.names) host += "/" + name;
    return host.empty() ? "/" : host;
}

std::string HostToWindowsPath(std::string_view hostPath) {
    std::string path = NormalHostPath(hostPath);
    std::string out = "Z:";
    for (char c : path) out += c == '/' ? '\\' : c;
    return out;
}

void Kill(std::string_view path) {
    const Place place = Locate(path);
    if (place.name.empty()) Raise(ErrFileNotFound);  // the drive's root is a folder
    struct stat st;
    if (const int err = StatName(place, st)) RaiseErrno(err, ErrFileNotFound);
    RefuseLink(place, st);
    if (S_ISDIR(st.st_mode)) Raise(ErrFileNotFound);  // Kill deletes files only
    if (unlinkat(place.folder.Get(), place.name.c_str(), 0) != 0) RaiseErrno(errno, ErrFileNotFound);
}

void MkDir(std::string_view path) {
    const Place place = Locate(path);
    if (place.name.empty()) Raise(ErrPathFileAccess);
    struct stat st;
    if (StatName(place, st) == 0) {
        RefuseLink(place, st);
        Raise(ErrPathFileAccess);
    }
    if (mkdirat(place.folder.Get(), place.name.c_str(), kNewFolderMode) != 0) RaiseErrno(errno, ErrPathNotFound);
}

void RmDir(std::string_view path) {
    const Place place = Locate(path);
    if (place.name.empty()) Raise(ErrPathFileAccess);
    struct stat st;
    if (StatName(place, st) != 0 || !S_ISDIR(st.st_mode)) Raise(ErrPathNotFound);
    if (unlinkat(place.folder.Get(), place.name.c_str(), AT_REMOVEDIR) != 0) RaiseErrno(errno, ErrPathNotFound);
}

void FileCopy(std::string_view source, std::string_view destination) {
    const Place from = Locate(source);
    if (from.name.empty()) Raise(ErrFileNotFound);
    struct stat st;
    if (const int err = StatName(from, st, true)) RaiseErrno(err, ErrFileNotFound);
    RefuseLink(from, st);
    if (S_ISDIR(st.st_mode)) Raise(ErrFileNotFound);
    if (!S_ISREG(st.st_mode)) Raise(ErrPathFileAccess);
    const Place to = Locate(destination);
    struct stat target;
    if (!to.name.empty() && StatName(to, target, true) == 0 && S_ISDIR(target.st_mode)) Raise(ErrPathFileAccess);
    const std::vector<std::uint8_t> bytes = ReadWhole(from);
    WriteWhole(to, bytes, st.st_mode & 0777);  // a program stays executable
}

void WriteWholeFile(std::string_view path, std::span<const std::uint8_t> bytes) {
    WriteWhole(Locate(path), bytes, kNewFileMode);
}

void WriteWholeFile(std::string_view path, const FilePieces& nextPiece) {
    WriteWhole(Locate(path), nextPiece, kNewFileMode);
}

BinaryFile::BinaryFile(std::string_view path) {
    const Place place = Locate(path);
    const int folder = place.folder.Get();
    const char* name = place.name.empty() ? "." : place.name.c_str();
    const int noFollow = place.NoFollow();
    fd_ = openat(folder, name, O_RDWR | O_CREAT | O_CLOEXEC | noFollow, kNewFileMode);
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
        // With no access named, the runtime settles for reading, then for writing.
        const int err = errno;
        fd_ = openat(folder, name, O_RDONLY | O_CLOEXEC | noFollow);
        if (fd_ < 0) fd_ = openat(folder, name, O_WRONLY | O_CLOEXEC | noFollow);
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
    const int err = WriteAll(fd_, {static_cast<const std::uint8_t*>(buffer), size});
    if (err != 0) RaiseErrno(err == EBADF ? EACCES : err, ErrDeviceIO);
}

void BinaryFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) RaiseErrno(errno, ErrDeviceIO);
}

}  // namespace platform
