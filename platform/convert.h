// Number conversions of the forms runtime.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

// Nearest whole number, a value exactly halfway going to the even neighbour.
double RoundHalfEven(double value);

// The runtime's lenient number reader: blanks, tabs and line feeds are dropped wherever they stand;
// then an optional sign, digits with at most one decimal point and an optional exponent (E or D),
// or &H / &O followed by hexadecimal / octal digits. Reading stops at the first character that
// cannot continue the number; no number at all reads as 0.
// &H / &O values are two's complement like the runtime's literals: up to &HFFFF a 16-bit number
// (&HFFFF is -1), up to &HFFFFFFFF a 32-bit one (&HFFFFFFFF is -1, &H10000 is 65536). More than 32 bits,
// or a decimal number beyond the range of a double, raises RuntimeError(ErrOverflow).
double Val(std::string_view text);

// Converts to a signed 32-bit integer, rounding half to even. Out of range raises RuntimeError(ErrOverflow).
std::int32_t CLng(double value);

// Converts to a signed 16-bit integer, rounding half to even. Out of range raises RuntimeError(ErrOverflow).
std::int16_t CInt(double value);

}  // namespace platform
