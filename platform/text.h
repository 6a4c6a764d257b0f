// UTF-8: the encoding of every text the layer hands to X, Xft and the program.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

constexpr std::size_t kMaxUtf8Bytes = 4;  // the longest encoding of one code point
constexpr char32_t kReplacementCharacter = 0xFFFD;

// The UTF-8 bytes of one code point, written to out; returns how many (1 to 4).
std::size_t EncodeUtf8(char32_t cp, char (&out)[kMaxUtf8Bytes]);
void AppendUtf8(std::string& out, char32_t cp);

// The code points of a UTF-8 text; a malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

// A byte that continues a character rather than starting one.
constexpr bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace platform
