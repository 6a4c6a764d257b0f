// The scratch bitmap's headers are believed only when they describe rows the file really holds. These
// tests need no OpenGL, so they also run under the address and undefined-behaviour sanitizers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "support/viewer/bitmap_bytes.h"
#include "support/viewer/intercepted.h"
#include "support/xserver.h"
#include "viewer/Form1.h"
#include "viewer/Texture.h"

namespace {

using testbitmap::Header;

// The largest count, so a case can fail only through its header's own checks, never the length of
// the file.
constexpr std::uint64_t kPlenty = std::numeric_limits<std::uint64_t>::max();

// Builds the info header from h and passes exactly its first 40 bytes as the fixed-size span
// CheckScratchBitmap takes, together with the number of bytes the file holds after its headers.
std::optional<Texture::PixelRows> Check(const Header& h, std::uint64_t bytesAfterHeaders) {
    const std::vector<std::uint8_t> info = testbitmap::InfoHeader(h);
    return Texture::CheckScratchBitmap(std::span<const std::uint8_t, Texture::InfoHeaderBytes>(info.data(), 40),
                                       bytesAfterHeaders);
}

TEST(ScratchBitmapCheck, AcceptsTheLayoutTheProgramWrites) {
    // 1024 pixels times 3 bytes make 3072 per row, already a multiple of 4, so 1024 rows need
    // 3145728 bytes; likewise 2048 x 3 x 2048 gives 12582912.
    const auto small = Check({.width = 1024, .height = 1024}, 1024u * 1024 * 3);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 1024);
    EXPECT_EQ(small->height, 1024);
    EXPECT_EQ(small->rowBytes, 3072u);
    EXPECT_EQ(small->totalBytes, 3145728u);

    const auto large = Check({.width = 2048, .height = 2048}, 12582912);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->totalBytes, 12582912u);
}

TEST(ScratchBitmapCheck, RowsOfAnOddWidthCountTheirFillBytes) {
    // 5 pixels are 15 bytes, filled to 16 in the file; OpenGL unpacks the same 16.
    const auto rows = Check({.width = 5, .height = 3}, 48);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rowBytes, 16u);
    EXPECT_EQ(rows->totalBytes, 48u);
    // 45 bytes are 5 x 3 x 3, but three padded rows of 16 need 48.
    EXPECT_FALSE(Check({.width = 5, .height = 3}, 45)) << "width x height x 3 bytes leave the last row short";
}

// One rejected case: its name for the test, the header, and the bytes following the headers.
struct Rejected {
    const char* what;
    Header header;
    std::uint64_t bytesAfterHeaders;
};

class ScratchBitmapRejects : public ::testing::TestWithParam<Rejected> {};

// Each case must make Check return no value.
TEST_P(ScratchBitmapRejects, Header) { EXPECT_FALSE(Check(GetParam().header, GetParam().bytesAfterHeaders)); }

// Each value runs as its own test, named by its what field through the final lambda. over_31_bits
// is 32768 x 21846 x 3 = 2147549184, just above the largest 31-bit value 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Hostile, ScratchBitmapRejects,
    ::testing::Values(
        Rejected{"empty", Header{}, 0},
        Rejected{"short_pixel_data", {.width = 64, .height = 64}, 100},
        Rejected{"one_byte_short", {.width = 4, .height = 4}, 47},
        Rejected{"huge_width", {.width = std::numeric_limits<std::int32_t>::max(), .height = 1}, kPlenty},
        // 65536 x 65536 x 3 is 0 in 32 bits: a buffer of nothing for a picture of 12 GiB.
        Rejected{"size_wraps_to_zero", {.width = 65536, .height = 65536}, kPlenty},
        // 65536 x 21846 x 3 wraps to 131072 in 32 bits.
        Rejected{"size_wraps_small", {.width = 65536, .height = 21846}, kPlenty},
        Rejected{"over_31_bits", {.width = 32768, .height = 21846}, kPlenty},
        Rejected{"negative_height", {.width = 16, .height = -16}, kPlenty},
        Rejected{"negative_width", {.width = -16, .height = 16}, kPlenty},
        Rejected{"zero_width", {.width = 0, .height = 16}, kPlenty},
        Rejected{"zero_height", {.width = 16, .height = 0}, kPlenty},
        Rejected{"eight_bit", {.width = 16, .height = 16, .bitCount = 8, .colorsUsed = 256}, kPlenty},
        Rejected{"thirty_two_bit", {.width = 16, .height = 16, .bitCount = 32}, kPlenty},
        Rejected{"core_header", {.width = 16, .height = 16, .infoSize = 12}, kPlenty},
        Rejected{"v5_header", {.width = 16, .height = 16, .infoSize = 124}, kPlenty},
        Rejected{"run_length_encoded", {.width = 16, .height = 16, .compression = 1}, kPlenty}),
    [](const ::testing::TestParamInfo<Rejected>& info) { return std::string(info.param.what); });

// LoadGLTextures with no rendering context: OpenGL does nothing, so what runs is the file handling and
// the reading of whatever the scratch bitmap turned out to be.
class LoadWithoutContext : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new testsupport::TempDir;
        // The variable is set before the display opens, and the TempDir lives on the heap so it
        // lasts across all tests of the suite until TearDownTestSuite deletes it.
        setenv("TAVIRMO_PREFIX", prefix_->path().c_str(), 1);
        ASSERT_TRUE(platform::OpenDisplay());
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }

    // Runs the load with the saved bitmap replaced by these bytes as soon as it has its name.
    static bool LoadWith(const std::vector<std::uint8_t>& bytes) {
        // altered lives for the whole call to LoadGLTextures and is destroyed after it returns.
        const testsupport::ReplacedOnceSaved altered(Texture::ScratchBitmap, bytes);
        return Form1().LoadGLTextures();
    }

    static inline testsupport::TempDir* prefix_ = nullptr;
};

TEST_F(LoadWithoutContext, HostileScratchBitmapsAreReadSafelyAndCleanedUp) {
    // Two rows of four pixels, far fewer bytes than most of the headers below claim.
    const std::vector<std::uint8_t> fewRows = testbitmap::Rows(4, 2, [](int, int) { return testbitmap::Rgb{1, 2, 3}; });
    const std::vector<std::vector<std::uint8_t>> files = {
        {},
        {'B', 'M', 0, 0},
        std::vector<std::uint8_t>(30, 0xFF),
        testbitmap::File({.width = 64, .height = 64}, fewRows),
        testbitmap::File({.width = 65536, .height = 65536}, fewRows),
        testbitmap::File({.width = std::numeric_limits<std::int32_t>::max(), .height = 1}, fewRows),
        testbitmap::File({.width = 4, .height = -2}, fewRows),
        testbitmap::File({.width = 4, .height = 2, .bitCount = 8, .colorsUsed = 256}, fewRows),
        testbitmap::File({.width = 4, .height = 2, .infoSize = 12}, fewRows),
        testbitmap::File({.width = 4, .height = 2}, fewRows),  // an honest one among them
        testbitmap::File({.width = 5, .height = 3}, testbitmap::Rows(5, 3, [](int x, int y) {
                             return testbitmap::Rgb{std::uint8_t(x), std::uint8_t(y), 9};
                         })),
    };
    // Whatever the file held, each load must report success and leave no scratch folder behind;
    // SCOPED_TRACE names the index of a failing file.
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        EXPECT_TRUE(LoadWith(files[i]));
        EXPECT_FALSE(std::filesystem::exists(platform::MapPath(Texture::ScratchFolder)));
    }
}

TEST_F(LoadWithoutContext, AQueryThatWroteNothingPicksTheLargePictureAndNoTextureName) {
    Form1().Foto_Orta_Mesaj.SetVisible(false);
    Form1().Foto_Dusuk_Mesaj.SetVisible(false);
    // 77 in slot 1 shows that the load itself resets both texture names to 0.
    Form1().View.TextureNames[1] = 77;
    EXPECT_TRUE(Form1().LoadGLTextures());
    EXPECT_TRUE(Form1().Foto_Orta_Mesaj.Visible());
    EXPECT_FALSE(Form1().Foto_Dusuk_Mesaj.Visible());
    EXPECT_EQ(Form1().View.TextureNames[0], 0);
    EXPECT_EQ(Form1().View.TextureNames[1], 0);
}

}  // namespace
