// The registry read from export files in the prefix: both file formats, every value type, the lines
// that are skipped, key lookup, the query's buffer rules, handles, and the system directory.
#include "base/prefix_fixture.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace basetest {
namespace {

using platform::BYTE;
using platform::DWORD;
using platform::HKEY;
using platform::LONG;

// One value as a query reports it.
struct Read {
    LONG result = -1;
    DWORD type = 0;
    std::vector<BYTE> data;
};

std::vector<BYTE> Bytes(std::string_view text, bool nul = true) {
    std::vector<BYTE> b(text.begin(), text.end());
    if (nul) b.push_back(0);
    return b;
}

// UTF-16LE with a byte-order mark, as regedit writes version 5 files.
std::string Utf16File(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

class Registry : public PrefixTest {
protected:
    // The count covers keys opened anywhere in the test; Query closes its own key, so only the
    // tests that open keys directly can leave one open.
    void TearDown() override { EXPECT_EQ(platform::RegOpenKeyCount(), 0) << "a key was left open"; }

    // This must run before UserHive or WriteHost, because those write into the prefix folder, and
    // the ofstream fails if the folder does not exist yet.
    void SetUp() override { platform::PrefixFolder(); }  // the layer makes the prefix on first use
    void UserHive(const std::string& content) { WriteHost(prefix() + "/user.reg", content); }

    // Opens the key, reads the value with a buffer of the given size and closes the key again.
    static Read Query(HKEY root, const char* key, const char* value, DWORD bufferSize = 512) {
        // result holds the open's error when the open fails and the query's result otherwise, and
        // data stays empty unless the query succeeded.
        Read r;
        HKEY k = 0;
        r.result = platform::RegOpenKeyExA(root, key, 0, platform::KEY_READ, &k);
        if (r.result != platform::ERROR_SUCCESS) return r;
        // Filling with 0xEE lets a check tell written bytes from untouched ones. Only the first
        // size bytes are copied out, so the fill never reaches data.
        std::vector<BYTE> buffer(bufferSize, 0xEE);
        DWORD size = bufferSize;
        r.result = platform::RegQueryValueExA(k, value, nullptr, &r.type, buffer.data(), &size);
        // On success the query has set size to the bytes it wrote, for example 5 for "abcd" with
        // its terminating zero.
        if (r.result == platform::ERROR_SUCCESS) r.data.assign(buffer.begin(), buffer.begin() + size);
        // The key is closed even when the query failed, so TearDown's open-key count stays at
        // zero.
        EXPECT_EQ(platform::RegCloseKey(k), platform::ERROR_SUCCESS);
        return r;
    }

    struct ValueCase {
        const char* name;
        LONG result;
        DWORD type;
        std::vector<BYTE> data;
    };
    // Each value is read under HKEY_CURRENT_USER with Query's default 512-byte buffer. Type and
    // data are compared only for cases that expect success.
    void ExpectValues(const char* key, const std::vector<ValueCase>& cases) {
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(std::string("value \"") + c.name + "\"");
            const Read r = Query(platform::HKEY_CURRENT_USER, key, c.name);
            EXPECT_EQ(r.result, c.result);
            if (c.result != platform::ERROR_SUCCESS) continue;
            EXPECT_EQ(r.type, c.type);
            EXPECT_EQ(r.data, c.data);
        }
    }
};

// A missing key, value or hive all report kMissing.
constexpr LONG kOk = platform::ERROR_SUCCESS;
constexpr LONG kMissing = platform::ERROR_FILE_NOT_FOUND;

TEST_F(Registry, Regedit4FileGivesEveryTypeAndSkipsWhatItCannotRead) {
    UserHive(
        "REGEDIT4\r\n"
        "\r\n"
        "; a comment\r\n"
        "\"BeforeAnyKey\"=\"lost\"\r\n"
        "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
        "\"Text\"=\"C:\\\\WINDOWS \\\"quoted\\\"\"\r\n"
        "\"Odd\\\\Name\"=\"back\\slash kept\"\r\n"
        "@=\"default\"\r\n"
        "\"Number\"=dword:000005dc\r\n"
        "\"Short\"=dword:1\r\n"
        "\"Binary\"=hex:01,02,\\\r\n"
        "  ab,FF\r\n"
        "\"Empty\"=hex:\r\n"
        "\"Expand\"=hex(2):25,50,41,54,48,25,00\r\n"
        "\"Multi\"=hex(7):61,00,62,00,00\r\n"
        "\"Other\"=hex(b):01,00,00,00,00,00,00,00\r\n"
        "\"AllOnes\"=hex(ffffffff):2a\r\n"
        "  \"Spaced\" = \"blanks around\"  \r\n"
        "\"NoEquals\" \"x\"\r\n"
        "\"Unclosed=\"x\r\n"
        "\"TooLong\"=dword:123456789\r\n"
        "\"BadHex\"=hex:1g\r\n"
        "\"BigByte\"=hex:123\r\n"
        "\"Junk\"=\"ok\" trailing\r\n"
        "\"Unknown\"=qword:1\r\n"
        "\"Gone\"=\"soon\"\r\n"
        "\"Gone\"=-\r\n"
        "\"Twice\"=\"first\"\r\n"
        "\"Twice\"=\"second\"\r\n"
        "[HKEY_LOCAL_MACHINE\\Software]\r\n"
        "\"ElsewhereRoot\"=\"x\"\r\n"
        "[HKEY_CURRENT_USER\\Control Panel\\Desktop\r\n"
        "\"AfterBadKey\"=\"x\"\r\n");
    // dword:000005dc is 0x5DC, stored little-endian as DC 05 00 00. dword:1 is padded to four
    // bytes. The backslash-continued Binary line joins to 01,02,ab,FF. hex(b) and hex(ffffffff)
    // keep their types, 11 and 0xFFFFFFFF. The rejected lines include: a nine-digit dword, a
    // three-digit byte, trailing text after the value, an unknown qword type, a value deleted by
    // =-, a value before any key, and values under an unclosed key header. For Twice, the later
    // line wins.
    ExpectValues("Control Panel\\Desktop",
                 {
                     {"Text", kOk, platform::REG_SZ, Bytes("C:\\WINDOWS \"quoted\"")},
                     {"Odd\\Name", kOk, platform::REG_SZ, Bytes("back\\slash kept")},
                     {"", kOk, platform::REG_SZ, Bytes("default")},
                     {"Number", kOk, platform::REG_DWORD, {0xDC, 0x05, 0, 0}},
                     {"Short", kOk, platform::REG_DWORD, {1, 0, 0, 0}},
                     {"Binary", kOk, platform::REG_BINARY, {0x01, 0x02, 0xAB, 0xFF}},
                     {"Empty", kOk, platform::REG_BINARY, {}},
                     {"Expand", kOk, platform::REG_EXPAND_SZ, Bytes("%PATH%")},
                     {"Multi", kOk, platform::REG_MULTI_SZ, {'a', 0, 'b', 0, 0}},
                     {"Other", kOk, 11, {1, 0, 0, 0, 0, 0, 0, 0}},
                     {"AllOnes", kOk, 0xFFFFFFFFu, {0x2A}},
                     {"Spaced", kOk, platform::REG_SZ, Bytes("blanks around")},
                     {"Twice", kOk, platform::REG_SZ, Bytes("second")},
                     {"BeforeAnyKey", kMissing, 0, {}},
                     {"NoEquals", kMissing, 0, {}},
                     {"Unclosed", kMissing, 0, {}},
                     {"TooLong", kMissing, 0, {}},
                     {"BadHex", kMissing, 0, {}},
                     {"BigByte", kMissing, 0, {}},
                     {"Junk", kMissing, 0, {}},
                     {"Unknown", kMissing, 0, {}},
                     {"Gone", kMissing, 0, {}},
                     {"ElsewhereRoot", kMissing, 0, {}},
                     {"AfterBadKey", kMissing, 0, {}},
                 });
    EXPECT_EQ(Query(platform::HKEY_LOCAL_MACHINE, "Software", "ElsewhereRoot").result, kMissing)
        << "user.reg holds the current user's hive only";
}

// The file is UTF-16 with a byte-order mark. Quoted strings come back as UTF-8, and so do hex(2)
// and hex(7) data, which are stored as UTF-16LE code units.
TEST_F(Registry, Utf16Version5FileWithItsTextsInUtf8) {
    UserHive(Utf16File(
        u"Windows Registry Editor Version 5.00\r\n"
        u"\r\n"
        u"[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
        u"\"ScreenSaveUsePassword\"=dword:00000001\r\n"
        u"\"Wallpaper\"=\"C:\\\\Resimler\\\\Kütüphane \\\"ş\\\".bmp\"\r\n"
        u"\"Expand\"=hex(2):25,00,55,00,53,00,45,00,52,00,25,00,fc,00,00,00\r\n"
        u"\"Multi\"=hex(7):61,00,00,00,62,00,\\\r\n"
        u"    00,00,00,00\r\n"
        u"\"Raw\"=hex:61,00\r\n"
        u"\"Broken\"=hex(2):zz\r\n"));
    // Key and value names are matched without regard to case, so differently cased names still
    // find the Desktop values.
    ExpectValues("control panel\\DESKTOP",
                 {
                     {"screensaveusepassword", kOk, platform::REG_DWORD, {1, 0, 0, 0}},
                     {"Wallpaper", kOk, platform::REG_SZ,
                      Bytes("C:\\Resimler\\K\xC3\xBCt\xC3\xBCphane \"\xC5\x9F\".bmp")},
                     {"Expand", kOk, platform::REG_EXPAND_SZ, Bytes("%USER%\xC3\xBC")},
                     {"Multi", kOk, platform::REG_MULTI_SZ, {'a', 0, 'b', 0, 0}},
                     {"Raw", kOk, platform::REG_BINARY, {0x61, 0}},   // raw bytes stay as they are
                     {"Broken", kMissing, 0, {}},
                 });
}

TEST_F(Registry, KeysAreFoundWithoutRegardToCaseAndParentsOfNamedKeysExist) {
    // [-HKEY_CURRENT_USER\Removed] deletes that key together with the Child key named above it.
    UserHive("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tavirmo\\Deep\\Leaf]\n\"V\"=\"leaf\"\n"
             "[HKEY_CURRENT_USER\\Removed\\Child]\n\"V\"=\"x\"\n[-HKEY_CURRENT_USER\\Removed]\n");
    // system.reg fills HKEY_LOCAL_MACHINE, so its Vendor key is absent from HKEY_CURRENT_USER.
    WriteHost(prefix() + "/system.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Vendor]\n\"V\"=dword:2\n");
    const struct {
        HKEY root;
        const char* key;
        LONG result;
    } cases[] = {
        {platform::HKEY_CURRENT_USER, "SOFTWARE\\tavirmo\\deep\\leaf", kOk},
        {platform::HKEY_CURRENT_USER, "Software\\Tavirmo", kOk},          // named only as a parent
        {platform::HKEY_CURRENT_USER, "Software\\Tavirmo\\Dee", kMissing}, // a prefix of a name is not a key
        {platform::HKEY_CURRENT_USER, "", kOk},                           // the root itself
        {platform::HKEY_CURRENT_USER, "Removed\\Child", kMissing},        // deleted with its parent
        {platform::HKEY_CURRENT_USER, "Software\\Vendor", kMissing},
        {platform::HKEY_LOCAL_MACHINE, "software\\VENDOR", kOk},
        {platform::HKEY_USERS, "Software\\Tavirmo", kMissing},            // other roots are empty
        {platform::HKEY_CLASSES_ROOT, "", kOk},
    };
    // A failed open must leave the handle at 0, and each successful open is closed again before
    // TearDown counts open keys.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        HKEY k = 0;
        EXPECT_EQ(platform::RegOpenKeyExA(c.root, c.key, 0, platform::KEY_READ, &k), c.result);
        if (c.result == kOk) {
            EXPECT_NE(k, 0);
            platform::RegCloseKey(k);
        } else {
            EXPECT_EQ(k, 0);
        }
    }
    // A key opened below an opened key.
    HKEY software = 0, leaf = 0;
    ASSERT_EQ(platform::RegOpenKeyExA(platform::HKEY_CURRENT_USER, "Software", 0, platform::KEY_READ, &software), kOk);
    // The subkey path is resolved relative to the opened Software key, not to the root.
    ASSERT_EQ(platform::RegOpenKeyExA(software, "Tavirmo\\Deep\\Leaf", 0, platform::KEY_READ, &leaf), kOk);
    std::array<BYTE, 16> buffer{};
    DWORD size = buffer.size();
    // The lower-case "v" finds "V". A null type pointer is accepted when only the data is wanted.
    EXPECT_EQ(platform::RegQueryValueExA(leaf, "v", nullptr, nullptr, buffer.data(), &size), kOk);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data()), "leaf");
    platform::RegCloseKey(leaf);
    platform::RegCloseKey(software);
}

TEST_F(Registry, MissingOrForeignFilesAreEmptyHives) {
    const struct {
        const char* what;
        std::optional<std::string> content;
    } cases[] = {
        {"no file", std::nullopt},
        {"empty file", ""},
        {"no header", "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"V\"=\"x\"\n"},
        {"another header", "REGEDIT5\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"V\"=\"x\"\n"},
        {"a folder", std::nullopt},
        {"a pipe", std::nullopt},
    };
    const std::string hive = prefix() + "/user.reg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing first clears the previous case's file, folder or pipe, so each case starts
        // without a hive.
        std::filesystem::remove_all(hive);
        if (c.content) UserHive(*c.content);
        // The folder and pipe cases have no content, so they are created here in place of a file.
        if (std::string(c.what) == "a folder") std::filesystem::create_directories(hive);
        if (std::string(c.what) == "a pipe") mkfifo(hive.c_str(), 0600);
        // If opening the FIFO for reading blocks waiting for a writer, PipeWatch opens the writing
        // end after ten seconds. The query then returns and HadToUnblock reports that it had to.
        const PipeWatch watch(hive);
        EXPECT_EQ(Query(platform::HKEY_CURRENT_USER, "Control Panel\\Desktop", "V").result, kMissing);
        // Even the root key of an unreadable hive holds no values.
        EXPECT_EQ(Query(platform::HKEY_CURRENT_USER, "", "V").result, kMissing);
        EXPECT_FALSE(watch.HadToUnblock()) << "reading the hive waited for a writer";
    }
}

TEST_F(Registry, QueryTellsTheSizeItNeedsAndLeavesASmallBufferAlone) {
    UserHive("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"Text\"=\"abcd\"\n");
    HKEY k = 0;
    ASSERT_EQ(platform::RegOpenKeyExA(platform::HKEY_CURRENT_USER, "K", 0, platform::KEY_READ, &k), kOk);
    const struct {
        DWORD bufferSize;
        LONG result;
        DWORD sizeAfter;
    } cases[] = {{5, kOk, 5}, {64, kOk, 5}, {4, platform::ERROR_MORE_DATA, 5}, {0, platform::ERROR_MORE_DATA, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE("buffer of " + std::to_string(c.bufferSize));
        std::vector<BYTE> buffer(64, 0xEE);
        DWORD size = c.bufferSize;
        DWORD type = 0;
        EXPECT_EQ(platform::RegQueryValueExA(k, "Text", nullptr, &type, buffer.data(), &size), c.result);
        EXPECT_EQ(size, c.sizeAfter);
        EXPECT_EQ(type, platform::REG_SZ);
        if (c.result == kOk) EXPECT_EQ(std::memcmp(buffer.data(), "abcd", 5), 0);
        else EXPECT_EQ(buffer[0], 0xEE) << "nothing is written to a buffer that is too small";
    }
    DWORD size = 0;
    // A null data pointer asks for the size alone, which is 5 here.
    EXPECT_EQ(platform::RegQueryValueExA(k, "Text", nullptr, nullptr, nullptr, &size), kOk) << "size only";
    EXPECT_EQ(size, 5u);
    // A missing value reports kMissing even on a size-only query.
    EXPECT_EQ(platform::RegQueryValueExA(k, "Nope", nullptr, nullptr, nullptr, &size), kMissing);
    EXPECT_EQ(platform::RegCloseKey(k), kOk);
}

TEST_F(Registry, HandlesAreCheckedAndOnlyReadingIsGranted) {
    UserHive("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=\"x\"\n");
    HKEY k = 0;
    // Any write right is refused, even when it is combined with KEY_READ, and the refused open
    // counts no key.
    EXPECT_EQ(platform::RegOpenKeyExA(platform::HKEY_CURRENT_USER, "K", 0, platform::KEY_SET_VALUE, &k),
              platform::ERROR_ACCESS_DENIED);
    EXPECT_EQ(platform::RegOpenKeyExA(platform::HKEY_CURRENT_USER, "K", 0,
                                      platform::KEY_READ | platform::KEY_CREATE_SUB_KEY, &k),
              platform::ERROR_ACCESS_DENIED);
    EXPECT_EQ(platform::RegOpenKeyCount(), 0);

    // After a refused open, a plain KEY_READ open of the same key still succeeds.
    ASSERT_EQ(platform::RegOpenKeyExA(platform::HKEY_CURRENT_USER, "K", 0, platform::KEY_READ, &k), kOk);
    EXPECT_EQ(platform::RegOpenKeyCount(), 1);
    EXPECT_GT(k, 0) << "an opened key is no root key";
    EXPECT_EQ(platform::RegCloseKey(k), kOk);
    EXPECT_EQ(platform::RegOpenKeyCount(), 0);

    DWORD size = 0;
    HKEY sub = 0;
    // k was closed just above, so it is stale. It, 0, an arbitrary number and an unused root-style
    // value are all refused by query, open and close alike.
    const HKEY unknown[] = {k, 0, 12345, static_cast<HKEY>(0x80000007u)};
    for (HKEY h : unknown) {
        SCOPED_TRACE(h);
        EXPECT_EQ(platform::RegQueryValueExA(h, "V", nullptr, nullptr, nullptr, &size), platform::ERROR_INVALID_HANDLE);
        EXPECT_EQ(platform::RegOpenKeyExA(h, "", 0, platform::KEY_READ, &sub), platform::ERROR_INVALID_HANDLE);
        EXPECT_EQ(platform::RegCloseKey(h), platform::ERROR_INVALID_HANDLE);
    }
    // A root key was never opened, so closing it succeeds without changing the open-key count.
    EXPECT_EQ(platform::RegCloseKey(platform::HKEY_CURRENT_USER), kOk) << "closing a root key does nothing";
}

// "C:\WINDOWS\SYSTEM" is 17 characters. A buffer of 18 or more gets the text and its zero, and the
// call returns 17. A buffer of 17 or less gets nothing, and the call returns 18, the size needed
// including the zero.
TEST_F(Registry, SystemDirectoryIsGivenAsWindowsDoesAndExistsInThePrefix) {
    constexpr const char* kDirectory = "C:\\WINDOWS\\SYSTEM";
    const struct {
        platform::UINT size;
        platform::UINT result;
        bool written;
    } cases[] = {{145, 17, true}, {18, 17, true}, {17, 18, false}, {1, 18, false}, {0, 18, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("buffer of " + std::to_string(c.size));
        // The '#' fill shows whether anything was written when the buffer is too small.
        std::array<char, 145> buffer;
        buffer.fill('#');
        EXPECT_EQ(platform::GetSystemDirectoryA(buffer.data(), c.size), c.result);
        if (c.written) EXPECT_STREQ(buffer.data(), kDirectory);
        else EXPECT_EQ(buffer[0], '#') << "nothing is written when the buffer is too small";
    }
    // The directory that is reported must also exist on the host, under drive_c in the prefix.
    EXPECT_TRUE(std::filesystem::is_directory(driveC() + "/WINDOWS/SYSTEM"));
}

}  // namespace
}  // namespace basetest
