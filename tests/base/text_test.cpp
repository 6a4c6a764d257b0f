#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text.h"

namespace {

using platform::AppendUtf8;
using platform::DecodeUtf8;

// Each length of encoding at both of its edges, with the bytes it must give.
TEST(Utf8, EncodesEveryLengthAndDecodesItBack) {
    struct Case {
        char32_t cp;
        std::string_view bytes;
    };
    const Case cases[] = {
        {U'A', "A"},          {0x7F, "\x7F"},           {0x80, "\xC2\x80"},         {0xFC, "\xC3\xBC"},
        {0x7FF, "\xDF\xBF"},  {0x800, "\xE0\xA0\x80"},  {0x011F, "\xC4\x9F"},       {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        std::string out = "x", expected = "x";  // appended, not overwritten
        AppendUtf8(out, c.cp);
        expected += c.bytes;
        EXPECT_EQ(out, expected) << std::hex << static_cast<unsigned>(c.cp);
        EXPECT_EQ(DecodeUtf8(c.bytes), std::u32string(1, c.cp)) << std::hex << static_cast<unsigned>(c.cp);
    }
}

TEST(Utf8, AMalformedByteBecomesOneReplacementCharacter) {
    struct Case {
        std::string_view bytes;
        std::u32string text;
    };
    const Case cases[] = {
        {"a\x80z", U"a\uFFFDz"},         // a continuation byte with no start
        {"a\xFFz", U"a\uFFFDz"},         // a byte that never stands in UTF-8
        {"a\xE2\x82", U"a\uFFFD\uFFFD"},  // cut short at the end
        {"", U""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.text) << c.bytes;
}

}  // namespace
