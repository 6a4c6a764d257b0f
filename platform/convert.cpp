#include "platform/convert.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/errors.h"

namespace platform {

namespace {

// Characters the number reader skips wherever they stand.
bool IsDropped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of c as a digit in the given radix (8 or 16), or -1.
int DigitValue(char c, int radix) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < radix ? v : -1;
}

// &H / &O numbers are read as the runtime's integer literals: a value that fits 16 bits is a 16-bit
// two's complement number (&HFFFF is -1), one that fits 32 bits a 32-bit one (&HFFFFFFFF is -1, &H10000
// is 65536); more than 32 bits is an overflow.
double ReadRadix(const std::string& s, std::size_t pos, int radix) {
    std::uint64_t value = 0;
    for (; pos < s.size(); ++pos) {
        const int d = DigitValue(s[pos], radix);
        if (d < 0) break;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
        if (value > std::numeric_limits<std::uint32_t>::max()) throw RuntimeError(ErrOverflow);
    }
    if (value <= std::numeric_limits<std::uint16_t>::max()) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// strtod in the "C" locale, whatever locale the program has set.
double ParseCDouble(const std::string& text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

}  // namespace

double RoundHalfEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5) return below;
    if (fraction > 0.5) return below + 1.0;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

double Val(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (!IsDropped(c)) s.push_back(c);
    }

    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return ReadRadix(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o') return ReadRadix(s, 2, 8);
        return 0.0;
    }

    // The longest prefix of s that reads as a decimal number, rewritten for strtod.
    std::string number;
    std::size_t pos = 0;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) number.push_back(s[pos++]);
    bool anyDigit = false;
    for (; pos < s.size() && IsDigit(s[pos]); ++pos, anyDigit = true) number.push_back(s[pos]);
    if (pos < s.size() && s[pos] == '.') {
        number.push_back(s[pos++]);
        for (; pos < s.size() && IsDigit(s[pos]); ++pos, anyDigit = true) number.push_back(s[pos]);
    }
    if (!anyDigit) return 0.0;

    // An exponent counts only with at least one digit: "1E" and "1E+" read as 1.
    if (pos < s.size() && (s[pos] == 'E' || s[pos] == 'e' || s[pos] == 'D' || s[pos] == 'd')) {
        std::size_t p = pos + 1;
        std::string exponent = "e";
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) exponent.push_back(s[p++]);
        const std::size_t firstDigit = p;
        for (; p < s.size() && IsDigit(s[p]); ++p) exponent.push_back(s[p]);
        if (p > firstDigit) number += exponent;
    }

    const double value = ParseCDouble(number);
    if (std::isinf(value)) throw RuntimeError(ErrOverflow);
    return value;
}

std::int32_t CLng(double value) {
    const double rounded = RoundHalfEven(value);
    // Written as a negated test so that NaN overflows too.
    if (!(rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
        throw RuntimeError(ErrOverflow);
    }
    return static_cast<std::int32_t>(rounded);
}

std::int16_t CInt(double value) {
    const double rounded = RoundHalfEven(value);
    if (!(rounded >= static_cast<double>(std::numeric_limits<std::int16_t>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<std::int16_t>::max()))) {
        throw RuntimeError(ErrOverflow);
    }
    return static_cast<std::int16_t>(rounded);
}

}  // namespace platform
