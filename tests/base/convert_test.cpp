/*
 * Checks the platform's number conversions against fixed tables: RoundHalfEven, Val's reading of
 * the number at the start of a string, and CLng and CInt, which round half to even and raise
 * ErrOverflow outside 32 and 16 bits. It also checks that RuntimeError carries each error number
 * with its fixed description. kValCases serves two tests: each row gives the double Val must
 * return and the CLng result, where an empty optional means CLng must raise ErrOverflow instead.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "base/expect_error.h"
#include "platform/convert.h"

namespace {

using platform::CInt;
using platform::CLng;
using platform::RoundHalfEven;
using platform::Val;

// Only exact halves go to the even neighbour; 2.4999999 and 2.5000001 round as usual, negative
// halves mirror the positive ones, and values that are already whole come back unchanged.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double in, out;
    };
    const Case cases[] = {
        {0.5, 0.0},   {1.5, 2.0},   {2.5, 2.0},       {3.5, 4.0},           {-0.5, 0.0},
        {-1.5, -2.0}, {-2.5, -2.0}, {2.4999999, 2.0}, {2.5000001, 3.0},     {-2.5000001, -3.0},
        {7.0, 7.0},   {0.0, 0.0},   {1e300, 1e300},   {4503599627370497.0, 4503599627370497.0},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

// The lenient reader and the conversion to a 32-bit handle, as a window handle on the command line
// goes through them. clng is nullopt where the conversion overflows.
struct ValCase {
    std::string_view text;
    double val;
    std::optional<std::int32_t> clng;
};

// Notable rows: &H and &O numbers of up to 16 bits read as 16-bit two's complement, so &HFFFF is
// -1, but &H10000 is 65536; at 32 bits they wrap again, so &HFFFFFFFF is -1. Reading stops at the
// first character that fits no number, so "&H1G" gives 1, "1.2.3" gives 1.2 and "12abc" gives 12.
const ValCase kValCases[] = {
    {"123", 123, 123},
    {" 1 23", 123, 123},
    {"12.5", 12.5, 12},
    {"13.5", 13.5, 14},
    {":123", 0, 0},
    {"", 0, 0},
    {"   ", 0, 0},
    {"12abc", 12, 12},
    {"&H1F", 31, 31},
    {"&h1f", 31, 31},
    {"& H 1F", 31, 31},           // blanks are dropped inside hex numbers too
    {"&H1G", 1, 1},
    {"&H", 0, 0},
    {"&X1", 0, 0},
    {"&HFFFF", -1, -1},           // 16-bit two's complement
    {"&H8000", -32768, -32768},
    {"&H10000", 65536, 65536},
    {"&HFFFFFFFF", -1, -1},       // 32-bit two's complement
    {"&H7FFFFFFF", 2147483647, 2147483647},
    {"&H80000000", -2147483648.0, std::numeric_limits<std::int32_t>::min()},
    {"&O17", 15, 15},
    {"&O177777", -1, -1},
    {"&O18", 1, 1},
    {"1E3", 1000, 1000},
    {"1e3", 1000, 1000},
    {"1D2", 100, 100},
    {"1d+2", 100, 100},
    {"25E-1", 2.5, 2},
    {"1.5E+1", 15, 15},
    {"1e", 1, 1},                 // an exponent needs digits
    {"1e+", 1, 1},
    {"1e5x", 100000, 100000},
    {"e5", 0, 0},
    {"-7", -7, -7},
    {"+3", 3, 3},
    {"- 7", -7, -7},
    {"--7", 0, 0},
    {"+-7", 0, 0},
    {"1.2.3", 1.2, 1},
    {".5", 0.5, 0},
    {"-.5", -0.5, 0},
    {".", 0, 0},
    {"-", 0, 0},
    {"\t4\n2", 42, 42},
    {"\r5", 0, 0},                // only blanks, tabs and line feeds are dropped
    {"2147483647", 2147483647, 2147483647},
    {"2147483648", 2147483648.0, std::nullopt},
    {"-2147483648", -2147483648.0, std::numeric_limits<std::int32_t>::min()},
    {"-2147483649", -2147483649.0, std::nullopt},
    {"2147483647.5", 2147483647.5, std::nullopt},   // rounds to 2147483648
    {"2147483646.5", 2147483646.5, 2147483646},
    {"-2147483648.5", -2147483648.5, std::numeric_limits<std::int32_t>::min()},  // the even neighbour
    {"1E10", 1e10, std::nullopt},
};

// EXPECT_DOUBLE_EQ allows a few units in the last place, so values such as 1.2 and 2.5 need not
// come out bit for bit.
TEST(Val, ReadsTheLongestNumberAtTheStart) {
    for (const ValCase& c : kValCases) EXPECT_DOUBLE_EQ(Val(c.text), c.val) << '"' << c.text << '"';
}

// These overflows come from Val itself, before any CLng: a hex value needing more than 32 bits, an
// octal one reaching 2^32, and decimal exponents past the range of a double in either sign.
TEST(Val, NumbersBeyondTheirRangeOverflow) {
    EXPECT_RUNTIME_ERROR(Val("&H100000000"), platform::ErrOverflow);
    EXPECT_RUNTIME_ERROR(Val("&O40000000000"), platform::ErrOverflow);
    EXPECT_RUNTIME_ERROR(Val("1E400"), platform::ErrOverflow);
    EXPECT_RUNTIME_ERROR(Val("-1D999"), platform::ErrOverflow);
    EXPECT_DOUBLE_EQ(Val("&H00000000FF"), 255);  // leading zeros are not bits
    EXPECT_DOUBLE_EQ(Val("1E-400"), 0);          // too small is zero, not an error
}

// CLng rounds half to even before it checks the range, so 2147483647.5 becomes 2147483648 and
// overflows while -2147483648.5 becomes -2147483648 and fits; NaN and infinity have no integer and
// overflow too.
TEST(CLng, RoundsHalfEvenAndOverflowsOutsideThirtyTwoBits) {
    for (const ValCase& c : kValCases) {
        if (c.clng) {
            EXPECT_EQ(CLng(Val(c.text)), *c.clng) << '"' << c.text << '"';
        } else {
            EXPECT_RUNTIME_ERROR(CLng(Val(c.text)), platform::ErrOverflow);
        }
    }
    EXPECT_RUNTIME_ERROR(CLng(std::nan("")), platform::ErrOverflow);
    EXPECT_RUNTIME_ERROR(CLng(std::numeric_limits<double>::infinity()), platform::ErrOverflow);
}

// The same rules over the 16-bit range: 32767.5 rounds up to 32768 and overflows, -32768.5 rounds
// to the even -32768 and fits.
TEST(CInt, RoundsHalfEvenAndOverflowsOutsideSixteenBits) {
    struct Case {
        double in;
        std::optional<std::int16_t> out;
    };
    const Case cases[] = {
        {15.0, 15},           {14.5, 14},           {15.5, 16},     {-0.5, 0},
        {32767.0, 32767},     {32767.4, 32767},     {32767.5, {}},  {32766.5, 32766},
        {-32768.0, -32768},   {-32768.5, -32768},   {-32769.0, {}}, {std::nan(""), {}},
    };
    for (const Case& c : cases) {
        if (c.out) {
            EXPECT_EQ(CInt(c.in), *c.out) << c.in;
        } else {
            EXPECT_RUNTIME_ERROR(CInt(c.in), platform::ErrOverflow);
        }
    }
}

// A number with no description of its own, such as 9999, falls back to the generic
// application-defined text rather than failing.
TEST(RuntimeError, CarriesTheRuntimesNumberAndDescription) {
    struct Case {
        int number;
        const char* description;
    };
    const Case cases[] = {
        {platform::ErrOverflow, "Overflow"},
        {platform::ErrBadFileNameOrNumber, "Bad file name or number"},
        {platform::ErrFileNotFound, "File not found"},
        {platform::ErrDiskFull, "Disk full"},
        {platform::ErrPathFileAccess, "Path/File access error"},
        {platform::ErrPathNotFound, "Path not found"},
        {platform::ErrInvalidPicture, "Invalid picture"},
        {9999, "Application-defined or object-defined error"},
    };
    for (const Case& c : cases) {
        const platform::RuntimeError e(c.number);
        EXPECT_EQ(e.Number(), c.number);
        EXPECT_STREQ(e.what(), c.description);
    }
}

}  // namespace
