// File and folder statements on Windows paths.
//
// The program sees Windows paths. C: is the folder $TAVIRMO_PREFIX/drive_c, where TAVIRMO_PREFIX defaults
// to ${XDG_DATA_HOME:-$HOME/.local/share}/tavirmo; Z: is the file system's root. Backslashes separate;
// names are case-sensitive on disk. Every statement raises the runtime error the forms runtime would
// (ErrFileNotFound, ErrPathNotFound, ErrPathFileAccess, ...).
//
// On C: the statements follow no symbolic link: each folder of a path is opened inside its parent
// without following one, and a link where a folder or the named file should be fails as a missing path
// does (ErrPathNotFound). The prefix itself may be a link; it is resolved once. A prefix or drive_c that
// another user owns, or that group or others may write, is not written into: the statements raise
// ErrPermissionDenied and one line on standard error says why.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/cleanup.h"
#include "platform/fileio.h"

namespace platform {

// The prefix folder (without the drive_c part), with any link in its path resolved. Made on first use
// with mode 0700 (missing parents too); an existing one keeps its mode.
std::string PrefixFolder();

// The prefix folder opened for the layer's own files in it; an empty handle, with the line on standard
// error, when the program may not write into it.
UniqueFd OpenPrivatePrefix();

// Lists the file or folder at a Windows path for removal at the end of the program (cleanup.h). Lists
// nothing where the path's drive cannot be written into.
RemovedAtExit RemoveAtExit(std::string_view windowsPath) noexcept;

// Maps a Windows path to a host path. A relative path is taken from the current drive and folder
// (C:\). A path that would climb out of its drive, an unknown drive or an empty path raises
// ErrPathNotFound (empty path: ErrBadFileNameOrNumber).
std::string MapPath(std::string_view windowsPath);

// The reverse for a host path: Z:\ followed by the path with backslashes (used for App.Path).
std::string HostToWindowsPath(std::string_view hostPath);

void Kill(std::string_view path);                          // deletes a file
void MkDir(std::string_view path);                         // makes a folder
void RmDir(std::string_view path);                         // removes an empty folder
void FileCopy(std::string_view source, std::string_view destination);

// Writes a whole file, replacing one of that name: either every byte lands or the statement raises
// (a full disk is ErrDiskFull) and the folder is left as it was. A missing folder raises ErrPathNotFound.
void WriteWholeFile(std::string_view path, std::span<const std::uint8_t> bytes);
// The same for a file made piece by piece (fileio.h).
void WriteWholeFile(std::string_view path, const FilePieces& nextPiece);

// A file opened for binary access (Open ... For Binary As #n). A missing file is created empty.
class BinaryFile {
public:
    explicit BinaryFile(std::string_view path);
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Get: reads up to size bytes at the current position into buffer. Bytes past the end of the file
    // leave the buffer as it was; the position still moves on by size, as the runtime's does.
    // Returns the number of bytes read.
    std::size_t Get(void* buffer, std::size_t size);

    // Writes size bytes at the current position.
    void Put(const void* buffer, std::size_t size);

    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform
