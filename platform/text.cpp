/*
 * Converts between Unicode code points and UTF-8 bytes. AppendUtf8 builds on EncodeUtf8, and
 * DecodeUtf8 reverses it byte by byte, substituting U+FFFD where a lead byte is unusable.
 */
#include "platform/text.h"

namespace platform {

std::size_t EncodeUtf8(char32_t cp, char (&out)[kMaxUtf8Bytes]) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void AppendUtf8(std::string& out, char32_t cp) {
    char bytes[kMaxUtf8Bytes];
    out.append(bytes, EncodeUtf8(cp, bytes));
}

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone sets the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4, and anything else is 0.
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A bad lead byte or a sequence cut off by the end gives one U+FFFD and skips a single
        // byte.
        if (len == 0 || i + len > utf8.size()) {
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        // 0x7F >> len keeps the lead byte's payload bits. For C3 A9: 0xC3 & 0x1F = 0x03, then
        // (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

}  // namespace platform
