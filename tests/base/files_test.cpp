/*
 * Tests the file layer that maps drive-letter paths onto host folders: C: lies in the drive_c
 * folder of a private prefix and Z: is the host root. Every test runs in a PrefixTest fixture and
 * uses its root(), prefix() and driveC() paths, host read and write helpers, and Snapshot to
 * compare a whole tree before and after. A failing statement must raise the runtime's error number
 * and leave that snapshot unchanged. Groups cover path mapping, how the prefix is found and
 * created, refusal of links below it, the file and folder statements, whole-file writes and binary
 * files.
 */
#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>

#include "base/prefix_fixture.h"
#include "platform/files.h"

namespace {

using namespace platform;
using basetest::PrefixTest;
using basetest::ScopedEnv;

// Permission bits only, the setuid, setgid and sticky bits included; a failed stat leaves st
// zero-initialised, so a missing path reads as mode 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// --- Path mapping ---

using PathMapping = PrefixTest;

// Backslashes and slashes both separate, doubled and trailing separators vanish, "." drops out and
// ".." removes the part before it, so C:\a\.\b\..\c becomes drive_c/a/c; a path with no drive, or
// a bare leading separator, is read from C:\.
TEST_F(PathMapping, MapsDrivesSeparatorsAndDots) {
    struct Case {
        const char* windows;
        std::string host;  // "C" stands for the drive_c folder
    };
    const Case cases[] = {
        {"C:\\drusimet\\x.bmp", "C/drusimet/x.bmp"},
        {"c:\\Drusimet", "C/Drusimet"},                  // the name keeps its case
        {"C:/drusimet/x.bmp", "C/drusimet/x.bmp"},       // forward slashes separate too
        {"C:\\drusimet\\\\x.bmp\\", "C/drusimet/x.bmp"},
        {"drusimet\\x.bmp", "C/drusimet/x.bmp"},         // relative: from C:\ .
        {"\\drusimet", "C/drusimet"},
        {"C:drusimet", "C/drusimet"},
        {"C:\\a\\.\\b\\..\\c", "C/a/c"},
        {"C:\\a\\..", "C"},
        {"C:\\", "C"},
        {"Z:\\usr\\bin", "/usr/bin"},
        {"z:/usr/bin/", "/usr/bin"},
        {"Z:\\usr\\..\\etc", "/etc"},
        {"Z:\\", "/"},
    };
    for (const Case& c : cases) {
        // Expected paths starting with C are rebuilt on the fixture's drive_c, since its place
        // depends on the test; the others are already host paths.
        const std::string expected = c.host[0] == 'C' ? driveC() + c.host.substr(1) : c.host;
        EXPECT_EQ(MapPath(c.windows), expected) << c.windows;
    }
}

// Climbing above a drive root fails as a missing path, as do drives other than C and Z and network
// names; malformed names, such as an empty string, a colon after the drive part or a digit as the
// drive, are a bad file name instead.
TEST_F(PathMapping, RefusesPathsItCannotMap) {
    struct Case {
        const char* windows;
        int error;
    };
    const Case cases[] = {
        {"C:\\..\\..\\etc\\passwd", ErrPathNotFound},  // would climb out of the prefix
        {"C:\\drusimet\\..\\..", ErrPathNotFound},
        {"..\\x", ErrPathNotFound},
        {"Z:\\..", ErrPathNotFound},
        {"D:\\x", ErrPathNotFound},                    // no such drive
        {"\\\\server\\share\\x", ErrPathNotFound},     // no network drives
        {"", ErrBadFileNameOrNumber},
        {"C:\\a:b", ErrBadFileNameOrNumber},
        {"1:\\x", ErrBadFileNameOrNumber},
    };
    for (const Case& c : cases) EXPECT_RUNTIME_ERROR(MapPath(c.windows), c.error);
}

// Each statement is checked on its own, not just MapPath: a path that climbs out must raise before
// anything under root() is created, changed or removed.
TEST_F(PathMapping, StatementsNeverReachOutsideThePrefix) {
    // root()/victim is what C:\..\victim would name if ".." could leave drive_c and the prefix.
    WriteHost(root() + "/victim", "keep");
    // Called only to create the prefix, so the snapshot below already holds it and any stray write
    // would show.
    MapPath("C:\\");  // make the prefix
    const auto before = Snapshot(root());
    EXPECT_RUNTIME_ERROR(Kill("C:\\..\\..\\victim"), ErrPathNotFound);
    EXPECT_RUNTIME_ERROR(MkDir("C:\\..\\..\\escaped"), ErrPathNotFound);
    EXPECT_RUNTIME_ERROR(BinaryFile("C:\\..\\..\\escaped.bin"), ErrPathNotFound);
    EXPECT_RUNTIME_ERROR(FileCopy("C:\\..\\..\\victim", "C:\\copy"), ErrPathNotFound);
    EXPECT_EQ(Snapshot(root()), before);
}

// Host paths map back under Z: with the same clean-up of doubled separators, dots and the trailing
// slash, and MapPath turns them back into the host path.
TEST_F(PathMapping, HostPathsBecomeZDrivePaths) {
    EXPECT_EQ(HostToWindowsPath("/usr/local/bin"), "Z:\\usr\\local\\bin");
    EXPECT_EQ(HostToWindowsPath("/usr//local/./bin/"), "Z:\\usr\\local\\bin");
    EXPECT_EQ(HostToWindowsPath("/"), "Z:\\");
    EXPECT_EQ(MapPath(HostToWindowsPath("/usr/local/bin")), "/usr/local/bin");
}

// --- The prefix ---

using Prefix = PrefixTest;

// The prefix is absent at the start; after the first MapPath both it and drive_c exist with mode
// 0700, for the owner alone.
TEST_F(Prefix, TavirmoPrefixIsCreatedPrivateOnFirstUse) {
    EXPECT_FALSE(Exists(prefix()));
    EXPECT_EQ(PrefixFolder(), prefix());
    MapPath("C:\\x");
    ASSERT_TRUE(std::filesystem::is_directory(driveC()));
    EXPECT_EQ(ModeOf(prefix()), 0700u);
    EXPECT_EQ(ModeOf(driveC()), 0700u);
}

// With the prefix variable unset, the prefix is the program's folder under XDG_DATA_HOME, or under
// HOME/.local/share when that variable is unset or relative; each ScopedEnv sits in its own block
// so it restores its variable before the next case.
TEST_F(Prefix, DefaultsFollowXdgDataHomeThenHome) {
    ScopedEnv noPrefix("TAVIRMO_PREFIX", std::nullopt);
    {
        ScopedEnv xdg("XDG_DATA_HOME", root() + "/xdg");
        EXPECT_EQ(PrefixFolder(), root() + "/xdg/tavirmo");
        EXPECT_EQ(MapPath("C:\\a"), root() + "/xdg/tavirmo/drive_c/a");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        ScopedEnv home("HOME", root() + "/home");
        EXPECT_EQ(PrefixFolder(), root() + "/home/.local/share/tavirmo");
        // A prefix made on the HOME route is also owner-only.
        EXPECT_EQ(ModeOf(root() + "/home/.local/share/tavirmo"), 0700u);
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        ScopedEnv home("HOME", root() + "/home");
        EXPECT_EQ(PrefixFolder(), root() + "/home/.local/share/tavirmo");
    }
}

// Only folders the program creates get 0700: an existing prefix or drive_c keeps the mode it has,
// here 0751 and then 0755, neither of which lets others write.
TEST_F(Prefix, AnExistingPrefixKeepsItsMode) {
    std::filesystem::create_directory(prefix());
    chmod(prefix().c_str(), 0751);
    MkDir("C:\\x");
    EXPECT_EQ(ModeOf(prefix()), 0751u);
    EXPECT_EQ(ModeOf(driveC()), 0700u) << "drive_c was made here";
    chmod(driveC().c_str(), 0755);
    MkDir("C:\\y");
    EXPECT_EQ(ModeOf(driveC()), 0755u);
}

// Another user could swap what the program reads, writes and removes there: nothing is written, nothing
// is changed, and one line says why.
TEST_F(Prefix, APrefixOrDriveCOthersMayWriteIntoIsLeftAlone) {
    struct Case {
        const char* what;
        const char* folder;  // below root()
        mode_t prefixMode;
        mode_t driveCMode;   // 0: no drive_c
    };
    // The first two cases have no drive_c, so the refusal must come from the prefix itself; the
    // third has an owner-only prefix and a group-writable drive_c.
    const Case cases[] = {
        {"group may write the prefix", "group", 0775, 0},
        {"others may write the prefix", "others", 0707, 0},
        {"group may write drive_c", "drive", 0700, 0770},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = root() + "/" + c.folder;
        std::filesystem::create_directory(folder);
        if (c.driveCMode) std::filesystem::create_directory(folder + "/drive_c");
        chmod(folder.c_str(), c.prefixMode);
        if (c.driveCMode) chmod((folder + "/drive_c").c_str(), c.driveCMode);
        ScopedEnv env("TAVIRMO_PREFIX", folder);
        const auto before = Snapshot(folder);

        // stderr is captured around all five calls; the single expected line shows the warning is
        // written once, not once per statement, and names drive_c when that is the writable
        // folder, otherwise the prefix.
        basetest::StderrCapture captured;
        EXPECT_RUNTIME_ERROR(MkDir("C:\\drusimet"), ErrPermissionDenied);
        EXPECT_RUNTIME_ERROR(WriteWholeFile("C:\\x.bmp", std::vector<std::uint8_t>(3, 1)), ErrPermissionDenied);
        EXPECT_RUNTIME_ERROR(BinaryFile("C:\\x.bin"), ErrPermissionDenied);
        EXPECT_RUNTIME_ERROR(Kill("C:\\x.bmp"), ErrPermissionDenied);
        // RemoveAtExit refuses as well: the entry it returns is not listed, so nothing under the
        // unsafe folder would be removed at exit.
        EXPECT_FALSE(RemoveAtExit("C:\\drusimet").Listed());
        const std::string said = captured.Finish();

        EXPECT_EQ(Snapshot(folder), before);
        // The unsafe mode stays as found; the program does not tighten it.
        EXPECT_EQ(ModeOf(folder), c.prefixMode);
        const std::string unsafe = c.driveCMode ? folder + "/drive_c" : folder;
        EXPECT_EQ(said, "tavirmo: not writing into " + unsafe + ": others may write into it\n");
    }
}

// A dotfile manager may make the prefix a link: it is followed once, and the program works in the
// folder it named.
TEST_F(Prefix, APrefixThatIsALinkIsResolvedOnce) {
    // The link is resolved when the prefix is first used and the real folder kept; pointing the
    // link elsewhere afterwards does not move later statements, so C:\b still lands under real and
    // other stays empty.
    std::filesystem::create_directory(root() + "/real");
    std::filesystem::create_directory(root() + "/other");
    std::filesystem::create_directory_symlink(root() + "/real", root() + "/link");
    ScopedEnv env("TAVIRMO_PREFIX", root() + "/link");
    EXPECT_EQ(PrefixFolder(), root() + "/real");
    MkDir("C:\\a");
    EXPECT_TRUE(std::filesystem::is_directory(root() + "/real/drive_c/a"));

    std::filesystem::remove(root() + "/link");
    std::filesystem::create_directory_symlink(root() + "/other", root() + "/link");
    MkDir("C:\\b");
    EXPECT_TRUE(std::filesystem::is_directory(root() + "/real/drive_c/b"));
    EXPECT_TRUE(std::filesystem::is_empty(root() + "/other"));
}

// --- Links below the prefix ---

using Links = PrefixTest;

// A link where a folder or the named file should be fails as a missing path does, and nothing in the
// folder it leads to is read, written or removed.
TEST_F(Links, StatementsFollowNoLinkBelowTheDrive) {
    // Builds a folder outside the prefix, and inside drive_c a real file beside one link to that
    // folder and one to a file in it.
    const std::string outside = root() + "/outside";
    std::filesystem::create_directories(outside + "/empty");
    WriteHost(outside + "/x.bmp", "not the program's");
    MapPath("C:\\");
    WriteHost(driveC() + "/real.txt", "the program's");
    std::filesystem::create_directory_symlink(outside, driveC() + "/folder");
    std::filesystem::create_symlink(outside + "/x.bmp", driveC() + "/file");
    // The snapshot covers the whole root, drive_c and the outside folder alike, so a write made
    // through a link shows as a change.
    const auto before = Snapshot(root());
    const std::vector<std::uint8_t> bytes(10, 7);

    struct Case {
        const char* what;
        std::function<void()> statement;
    };
    // Each statement meets a link either as a folder on the way or as the final name, for reading,
    // writing, creating and removing, and each must fail as ErrPathNotFound.
    const Case cases[] = {
        {"Kill through a folder link", [] { Kill("C:\\folder\\x.bmp"); }},
        {"Kill a file link", [] { Kill("C:\\file"); }},
        {"MkDir through a folder link", [] { MkDir("C:\\folder\\new"); }},
        {"MkDir over a link", [] { MkDir("C:\\file"); }},
        {"RmDir through a folder link", [] { RmDir("C:\\folder\\empty"); }},
        {"RmDir a folder link", [] { RmDir("C:\\folder"); }},
        {"FileCopy from a folder link", [] { FileCopy("C:\\folder\\x.bmp", "C:\\copy"); }},
        {"FileCopy from a file link", [] { FileCopy("C:\\file", "C:\\copy"); }},
        {"FileCopy into a folder link", [] { FileCopy("C:\\real.txt", "C:\\folder\\copy"); }},
        {"FileCopy onto a file link", [] { FileCopy("C:\\real.txt", "C:\\file"); }},
        {"Open through a folder link", [] { BinaryFile f("C:\\folder\\x.bmp"); }},
        {"Open a new file through a folder link", [] { BinaryFile f("C:\\folder\\new.bin"); }},
        {"Open a file link", [] { BinaryFile f("C:\\file"); }},
        {"Save through a folder link", [&] { WriteWholeFile("C:\\folder\\x.bmp", bytes); }},
        {"Save onto a file link", [&] { WriteWholeFile("C:\\file", bytes); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_RUNTIME_ERROR(c.statement(), ErrPathNotFound);
        EXPECT_EQ(Snapshot(root()), before);
    }
}

// Here drive_c itself is a link, and statements refuse to work in the folder it points to.
TEST_F(Links, ADriveThatIsALinkIsNotUsed) {
    const std::string outside = root() + "/outside";
    std::filesystem::create_directory(outside);
    WriteHost(outside + "/x.bmp", "not the program's");
    std::filesystem::create_directory(prefix());
    std::filesystem::create_directory_symlink(outside, driveC());
    const auto before = Snapshot(root());
    EXPECT_RUNTIME_ERROR(Kill("C:\\x.bmp"), ErrPathNotFound);
    EXPECT_RUNTIME_ERROR(MkDir("C:\\drusimet"), ErrPathNotFound);
    EXPECT_RUNTIME_ERROR(WriteWholeFile("C:\\x.bmp", std::vector<std::uint8_t>(3, 1)), ErrPathNotFound);
    EXPECT_EQ(Snapshot(root()), before);
}

// --- File and folder statements ---

using FileStatements = PrefixTest;

TEST_F(FileStatements, KillDeletesAFileAndNothingElse) {
    MkDir("C:\\drusimet");
    WriteHost(driveC() + "/drusimet/x.bmp", "data");
    WriteHost(driveC() + "/drusimet/other", "stay");
    Kill("C:\\drusimet\\x.bmp");
    EXPECT_FALSE(Exists(driveC() + "/drusimet/x.bmp"));
    EXPECT_TRUE(Exists(driveC() + "/drusimet/other"));
}

// A missing file is ErrFileNotFound and a missing parent folder ErrPathNotFound, while an existing
// name of the wrong kind in the way mostly gives ErrPathFileAccess; the table fixes each case,
// including Kill and FileCopy on a folder, which count as file not found, and RmDir on a file,
// which counts as a missing path.
TEST_F(FileStatements, FailingStatementsRaiseTheRuntimesErrorAndChangeNothing) {
    MkDir("C:\\full");
    WriteHost(driveC() + "/full/inside", "x");
    MkDir("C:\\empty");
    WriteHost(driveC() + "/file", "y");
    // Taken after setup, so every case must leave the prefix exactly as it is here.
    const auto before = Snapshot(prefix());

    struct Case {
        const char* what;
        std::function<void()> statement;
        int error;
    };
    const Case cases[] = {
        {"Kill missing file", [] { Kill("C:\\empty\\missing.bmp"); }, ErrFileNotFound},
        {"Kill in missing folder", [] { Kill("C:\\nowhere\\x.bmp"); }, ErrPathNotFound},
        {"Kill below a file", [] { Kill("C:\\file\\x"); }, ErrPathNotFound},
        {"Kill a folder", [] { Kill("C:\\empty"); }, ErrFileNotFound},
        {"MkDir existing folder", [] { MkDir("C:\\full"); }, ErrPathFileAccess},
        {"MkDir over a file", [] { MkDir("C:\\file"); }, ErrPathFileAccess},
        {"MkDir missing parent", [] { MkDir("C:\\nowhere\\sub"); }, ErrPathNotFound},
        {"RmDir non-empty folder", [] { RmDir("C:\\full"); }, ErrPathFileAccess},
        {"RmDir missing folder", [] { RmDir("C:\\nowhere"); }, ErrPathNotFound},
        {"RmDir a file", [] { RmDir("C:\\file"); }, ErrPathNotFound},
        {"RmDir the drive", [] { RmDir("C:\\"); }, ErrPathFileAccess},
        {"FileCopy missing source", [] { FileCopy("C:\\empty\\missing", "C:\\copy"); }, ErrFileNotFound},
        {"FileCopy source folder missing", [] { FileCopy("C:\\nowhere\\x", "C:\\copy"); }, ErrPathNotFound},
        {"FileCopy a folder", [] { FileCopy("C:\\full", "C:\\copy"); }, ErrFileNotFound},
        {"FileCopy into missing folder", [] { FileCopy("C:\\file", "C:\\nowhere\\copy"); }, ErrPathNotFound},
        {"FileCopy onto a folder", [] { FileCopy("C:\\file", "C:\\empty"); }, ErrPathFileAccess},
        {"Open in missing folder", [] { BinaryFile f("C:\\nowhere\\x.bin"); }, ErrPathNotFound},
        {"Open a folder", [] { BinaryFile f("C:\\empty"); }, ErrPathFileAccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_RUNTIME_ERROR(c.statement(), c.error);
        EXPECT_EQ(Snapshot(prefix()), before);
    }
}

// Forward slashes, a lower-case drive and a trailing separator reach the same folder as the
// backslashed form.
TEST_F(FileStatements, MkDirAndRmDirMakeAndRemoveAnEmptyFolder) {
    MkDir("C:\\drusimet");
    EXPECT_TRUE(std::filesystem::is_directory(driveC() + "/drusimet"));
    MkDir("C:\\drusimet\\sub");
    RmDir("C:\\drusimet\\sub");
    RmDir("c:/drusimet/");
    EXPECT_FALSE(Exists(driveC() + "/drusimet"));
}

// The copy replaces a longer existing file entirely, so no tail of the old content remains, and
// the execute bits come with it.
TEST_F(FileStatements, FileCopyCopiesAndReplacesKeepingTheModeBits) {
    MapPath("C:\\");
    WriteHost(driveC() + "/tavirmo.exe", std::string("\x7f" "ELF\0program", 11));
    chmod((driveC() + "/tavirmo.exe").c_str(), 0755);
    MkDir("C:\\WINDOWS");
    WriteHost(driveC() + "/WINDOWS/tavirmo.scr", "an older, longer copy");
    FileCopy("C:\\tavirmo.exe", "C:\\WINDOWS\\tavirmo.scr");
    EXPECT_EQ(ReadHost(driveC() + "/WINDOWS/tavirmo.scr"), std::string("\x7f" "ELF\0program", 11));
    EXPECT_EQ(ModeOf(driveC() + "/WINDOWS/tavirmo.scr") & 0111, 0111u);
    EXPECT_EQ(Snapshot(driveC() + "/WINDOWS").size(), 1u);  // no temporary left behind
}

// --- Whole-file writes ---

// Limits the size of files this process may write, so that a write fails as on a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first; without that, a write past the limit would end the test process
    // instead of failing with EFBIG.
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit changes, and the destructor puts the old pair back along with the
        // old handler.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    sighandler_t oldHandler_;
};

// The 100,000 bytes exceed the 4096-byte limit, so both writes fail part way; afterwards there is
// no new file, the old one keeps its content and the folder holds only that one file.
TEST_F(FileStatements, WriteWholeFileWritesEverythingOrNothing) {
    std::vector<std::uint8_t> bytes(100000);
    // i * 7 truncated to a byte makes a varying pattern, so a shortened or shifted write would not
    // compare equal.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    MkDir("C:\\out");
    WriteHost(driveC() + "/out/old", "old content");
    {
        FileSizeLimit limit(4096);
        EXPECT_RUNTIME_ERROR(WriteWholeFile("C:\\out\\new", bytes), ErrDiskFull);
        EXPECT_RUNTIME_ERROR(WriteWholeFile("C:\\out\\old", bytes), ErrDiskFull);
    }
    EXPECT_FALSE(Exists(driveC() + "/out/new"));
    EXPECT_EQ(ReadHost(driveC() + "/out/old"), "old content");
    EXPECT_EQ(Snapshot(driveC() + "/out").size(), 1u);

    // With the limit lifted, the same write replaces the old file in full, and a missing folder
    // gives ErrPathNotFound.
    WriteWholeFile("C:\\out\\old", bytes);
    EXPECT_EQ(ReadHost(driveC() + "/out/old"), std::string(bytes.begin(), bytes.end()));
    EXPECT_RUNTIME_ERROR(WriteWholeFile("C:\\nowhere\\x", bytes), ErrPathNotFound);
}

// The temporary file that a process left when it died goes with the next write of the same file; one
// of a process that still runs, and names that only look alike, stay.
TEST_F(FileStatements, WriteWholeFileRemovesTemporariesOfEndedProcesses) {
    MkDir("C:\\out");
    const std::string folder = driveC() + "/out/";
    // Temporaries are named dot, target name, ".tmp-", process id, dash, counter; the test makes
    // one for an ended process, one for the running parent, and three whose name, id part or
    // suffix does not fit that form.
    const std::string ended = ".x.bmp.tmp-" + std::to_string(basetest::EndedProcess()) + "-0";
    const std::string running = ".x.bmp.tmp-" + std::to_string(getppid()) + "-1";
    const std::string others[] = {".x.bmp.tmp-abc", ".y.bmp.tmp-" + std::to_string(basetest::EndedProcess()) + "-0",
                                  ".x.bmp.tmp-" + std::to_string(basetest::EndedProcess()) + "-0.bak"};
    for (const std::string& name : others) WriteHost(folder + name, "x");
    WriteHost(folder + ended, "left by a process that died");
    WriteHost(folder + running, "being written");

    // One write of x.bmp removes only the temporary of its own name whose process has ended.
    WriteWholeFile("C:\\out\\x.bmp", std::vector<std::uint8_t>(5, 1));

    EXPECT_FALSE(Exists(folder + ended));
    EXPECT_TRUE(Exists(folder + running));
    for (const std::string& name : others) EXPECT_TRUE(Exists(folder + name)) << name;
    EXPECT_EQ(ReadHost(folder + "x.bmp"), std::string(5, '\1'));
}

// --- Binary files ---

using BinaryFiles = PrefixTest;

// Opening a missing file creates it empty; reading from it returns 0 and leaves the buffer as it
// was filled.
TEST_F(BinaryFiles, OpeningAMissingFileCreatesItEmpty) {
    BinaryFile file("C:\\new.bin");
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(Exists(driveC() + "/new.bin"));
    EXPECT_EQ(std::filesystem::file_size(driveC() + "/new.bin"), 0u);

    std::array<std::uint8_t, 14> header;
    header.fill(0xAA);
    EXPECT_EQ(file.Get(header.data(), header.size()), 0u);
    for (std::uint8_t b : header) EXPECT_EQ(b, 0xAA);  // nothing read, nothing touched
}

// A short read returns the count actually read and leaves the rest of the buffer alone, yet the
// position still moves on by the full request, from 4 to 8, so the Put leaves a two-byte gap of
// zeros.
TEST_F(BinaryFiles, GetReadsOnAndLeavesBytesPastTheEndUntouched) {
    MapPath("C:\\");
    WriteHost(driveC() + "/six.bin", "abcdef");
    BinaryFile file("C:\\six.bin");
    std::array<char, 4> buffer{};
    EXPECT_EQ(file.Get(buffer.data(), 4), 4u);
    EXPECT_EQ(std::string(buffer.data(), 4), "abcd");
    buffer.fill('#');
    EXPECT_EQ(file.Get(buffer.data(), 4), 2u);
    EXPECT_EQ(std::string(buffer.data(), 4), "ef##");

    // The position moved on by the whole request: the next Put lands at byte 8.
    file.Put("XY", 2);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadHost(driveC() + "/six.bin"), std::string("abcdef\0\0XY", 10));
    // Once closed, the file raises ErrBadFileNameOrNumber on any read.
    EXPECT_RUNTIME_ERROR(file.Get(buffer.data(), 1), ErrBadFileNameOrNumber);
}

// /dev/full opens but fails every write with ENOSPC, which must come out as ErrDiskFull; it is
// reached through Z: as a host path.
TEST_F(BinaryFiles, PutOnAFullDeviceIsDiskFull) {
    if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    BinaryFile file("Z:\\dev\\full");
    const char data[16] = {};
    EXPECT_RUNTIME_ERROR(file.Put(data, sizeof data), ErrDiskFull);
}

}  // namespace
