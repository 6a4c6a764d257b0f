// The shell's registry reader and the password-in-use test on top of it, against hive files in a
// private prefix; the registry layer's counters show which calls were made.
#include <gtest/gtest.h>

#include <string>

#include "base/prefix_fixture.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "shell/EkranKoruYordam.h"

namespace passwordtest {
namespace {

// HKEY_CURRENT_USER and the Desktop key under it, where the tests below put their values; HiveWith
// writes values under the same key.
constexpr std::int32_t kCurrentUser = platform::HKEY_CURRENT_USER;
constexpr const char* kDesktop = "Control Panel\\Desktop";

// A hive with one key holding one value, written as regedit would.
std::string HiveWith(const std::string& valueLine) {
    // Lines end in CRLF, and a blank line separates the REGEDIT4 header from the key section,
    // which holds only the given value line.
    return "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n" + valueLine + "\r\n";
}

// hex:xx,xx,... for the bytes.
std::string HexList(const std::string& bytes) {
    // Each byte becomes two lowercase hex digits, with a comma between bytes; for example "abc"
    // gives "61,62,63". An empty input gives an empty list, so the caller writes a prefix with no
    // data after it.
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ',';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

class RegistryReader : public basetest::PrefixTest {
protected:
    // SetUp calls only platform::PrefixFolder().
    void SetUp() override { platform::PrefixFolder(); }
    // The open-key count covers the whole test, so every key a test opens by hand must also be
    // closed before it ends.
    void TearDown() override { EXPECT_EQ(platform::RegOpenKeyCount(), 0) << "a key was left open"; }
    // user.reg under the prefix holds the current user's values, and each test writes it before
    // reading.
    void UserHive(const std::string& content) { WriteHost(prefix() + "/user.reg", content); }

    // The reader's result, and how many registry calls it made.
    struct Outcome {
        std::string text;
        std::uint64_t calls;
    };
    // The call count is the difference of the registry layer's counter before and after the one
    // reader call. Only registry calls made inside ReadRegistryValue are counted.
    static Outcome Read(std::int32_t root, const std::string& key, const std::string& value) {
        const std::uint64_t before = platform::RegCallCount();
        std::string text = EkranKoruYordam::ReadRegistryValue(root, key, value);
        return {std::move(text), platform::RegCallCount() - before};
    }
};

// A real root reads the value, but handles that are not roots read nothing and touch no registry
// function. This holds even for a handle opened to a key whose subkey holds the value.
TEST_F(RegistryReader, OnlyRootKeysAreReadFrom) {
    UserHive(HiveWith("\"ScreenSaveUsePassword\"=\"1\""));
    ASSERT_EQ(Read(kCurrentUser, kDesktop, "ScreenSaveUsePassword").text, "1");

    // An opened key would find the value below it, were it asked.
    platform::HKEY controlPanel = 0;
    ASSERT_EQ(platform::RegOpenKeyExA(kCurrentUser, "Control Panel", 0, platform::KEY_READ, &controlPanel),
              platform::ERROR_SUCCESS);
    // An opened key handle is mixed with plain numbers, zero among them, none of which is a root
    // key.
    const std::int32_t notRoots[] = {static_cast<std::int32_t>(0x80000007u), controlPanel, 0, 1, 0x7FFFFFFF};
    for (std::int32_t root : notRoots) {
        SCOPED_TRACE(root);
        const Outcome o = Read(root, "Desktop", "ScreenSaveUsePassword");
        EXPECT_EQ(o.text, "");
        // Zero calls means the root is rejected before any open is tried.
        EXPECT_EQ(o.calls, 0u) << "the registry is not touched";
    }
    // Closing here keeps TearDown's open-key count at zero.
    platform::RegCloseKey(controlPanel);
}

// The call counts trace the failure path. A failed open is the only call and leaves nothing to
// close. A failed query still needs the close, which makes three calls.
TEST_F(RegistryReader, FailuresGiveEmptyTextAndCloseWhatWasOpened) {
    UserHive(HiveWith("\"Other\"=\"x\""));
    const struct {
        const char* what;
        const char* key;
        std::uint64_t calls;   // open only; or open, query and close
    } cases[] = {
        {"missing key: nothing to close", "Control Panel\\Nowhere", 1},
        {"missing value: the key is closed", kDesktop, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = Read(kCurrentUser, c.key, "ScreenSaveUsePassword");
        EXPECT_EQ(o.text, "");
        EXPECT_EQ(o.calls, c.calls);
        // Checking after each case shows that the key opened in the missing-value case was closed
        // before the reader returned.
        EXPECT_EQ(platform::RegOpenKeyCount(), 0);
    }
}

// The cases pin how data is turned into text. A trailing NUL is dropped, and data without one is
// kept whole. Text must fit a buffer of 255 bytes with its NUL. Inner NULs of multi-text stay.
// Dwords become unsigned decimal, padded to at least three digits.
TEST_F(RegistryReader, ValuesBecomeText) {
    const std::string text254(254, 'a');
    const struct {
        const char* what;
        std::string valueLine;
        std::string text;
    } cases[] = {
        {"text", "\"V\"=\"Merhaba\"", "Merhaba"},
        {"254 characters fill the buffer with their NUL", "\"V\"=\"" + text254 + "\"", text254},
        {"255 characters do not fit", "\"V\"=\"" + text254 + "b\"", ""},
        {"text without its NUL comes back whole", "\"V\"=hex(1):" + HexList("abc"), "abc"},
        {"text 1 without its NUL", "\"V\"=hex(1):31", "1"},
        {"text 1 with its NUL", "\"V\"=hex(1):31,00", "1"},
        {"empty text", "\"V\"=\"\"", ""},
        {"no data at all", "\"V\"=hex:", ""},
        {"a lone NUL", "\"V\"=hex:00", ""},
        {"multi-text keeps the NULs between", "\"V\"=hex(7):" + HexList(std::string("a\0b\0\0", 5)),
         std::string("a\0b\0", 4)},
        {"expandable text unexpanded", "\"V\"=hex(2):" + HexList(std::string("%TEMP%\0", 7)), "%TEMP%"},
        {"raw bytes whole", "\"V\"=hex:41,42,43", "ABC"},
        {"type 0xFFFFFFFF is a value like any other", "\"V\"=hex(ffffffff):41,42", "AB"},
        {"dword 0", "\"V\"=dword:00000000", "000"},
        {"dword 1", "\"V\"=dword:00000001", "001"},
        {"dword 42", "\"V\"=dword:0000002a", "042"},
        {"dword 1500", "\"V\"=dword:000005dc", "1500"},
        {"dword 16777217, every digit", "\"V\"=dword:01000001", "16777217"},
        {"dword with the top bit", "\"V\"=dword:80000000", "2147483648"},
        {"largest dword", "\"V\"=dword:ffffffff", "4294967295"},
        // 01 20 20 20: the byte, then the spaces the buffer held.
        {"a dword of one byte is read with the spaces after it", "\"V\"=hex(4):01", "538976257"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites user.reg before it reads, so the reader sees only that case's value
        // line.
        UserHive(HiveWith(c.valueLine));
        EXPECT_EQ(Read(kCurrentUser, kDesktop, "V").text, c.text);
    }
}

// PasswordInUse is true only when the value's text starts with digits forming a nonzero number.
// "12abc" counts as 12. "abc", empty text, a missing value, a value under another key and an empty
// hive all count as not in use.
TEST_F(RegistryReader, PasswordInUseReadsTheNumberTheTextBeginsWith) {
    const struct {
        const char* what;
        std::string hive;
        bool inUse;
    } cases[] = {
        {"dword 1", HiveWith("\"ScreenSaveUsePassword\"=dword:00000001"), true},
        {"text 1", HiveWith("\"ScreenSaveUsePassword\"=\"1\""), true},
        {"text 12abc", HiveWith("\"ScreenSaveUsePassword\"=\"12abc\""), true},
        {"dword 0", HiveWith("\"ScreenSaveUsePassword\"=dword:00000000"), false},
        {"text 0", HiveWith("\"ScreenSaveUsePassword\"=\"0\""), false},
        {"text abc", HiveWith("\"ScreenSaveUsePassword\"=\"abc\""), false},
        {"empty text", HiveWith("\"ScreenSaveUsePassword\"=\"\""), false},
        {"missing value", HiveWith("\"ScreenSaveActive\"=\"1\""), false},
        {"missing key", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Control Panel]\r\n\"ScreenSaveUsePassword\"=\"1\"\r\n", false},
        {"no hive", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserHive(c.hive);
        EXPECT_EQ(EkranKoruYordam::PasswordInUse(), c.inUse);
    }
}

}  // namespace
}  // namespace passwordtest
