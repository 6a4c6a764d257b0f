// The embedded pictures: they decode to their sizes, and the panorama closes on itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "assets/assets.h"
#include "platform/pictures.h"

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// Pixels lie row after row, three bytes each in r, g, b order, so pixel (x, y) starts at (y *
// width + x) * 3; for x = 2, y = 1 in a 4-wide picture that is byte 18. Nothing checks bounds, so
// callers keep x and y inside the picture.
Rgb PixelAt(const platform::Picture& p, int x, int y) {
    const std::uint8_t* px = p.rgb.data() + (static_cast<std::size_t>(y) * p.width + x) * 3;
    return {static_cast<double>(px[0]), static_cast<double>(px[1]), static_cast<double>(px[2])};
}

// Mean absolute difference over the three channels, from 0 to 255: (255, 0, 0) against (0, 0, 0)
// gives 85.
double Difference(Rgb a, Rgb b) { return (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b)) / 3.0; }

// Mean difference, per channel, between two pixel columns over all rows.
double ColumnDifference(const platform::Picture& p, int x0, int x1) {
    double sum = 0;
    for (int y = 0; y < p.height; ++y) {
        sum += Difference(PixelAt(p, x0, y), PixelAt(p, x1, y));
    }
    return sum / p.height;
}

// Largest spread (maximum minus minimum) of any channel along a row.
double RowSpread(const platform::Picture& p, int y) {
    // lo starts at the top of the byte range and hi at the bottom, so the first pixel sets both; a
    // row of one colour gives 0.
    double lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int x = 0; x < p.width; ++x) {
        const Rgb c = PixelAt(p, x, y);
        const double v[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    }
    return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

// Average colour over rows y0 up to but not including y1, across the full width.
Rgb MeanOfRows(const platform::Picture& p, int y0, int y1) {
    Rgb sum;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = PixelAt(p, x, y);
            sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
    }
    const double n = static_cast<double>(y1 - y0) * p.width;
    return {sum.r / n, sum.g / n, sum.b / n};
}

// One expected picture: its test name, the asset accessor, called only when the test runs, and the
// decoded size.
struct Expected {
    const char* name;
    std::function<std::span<const std::uint8_t>()> data;
    int width;
    int height;
};

class EmbeddedPicture : public testing::TestWithParam<Expected> {};

// Decoding must give the listed size and exactly width * height * 3 bytes, with no padding per
// row; KeyCard's 650 by 286 gives 557,700 bytes.
TEST_P(EmbeddedPicture, DecodesToItsSize) {
    const Expected& e = GetParam();
    const platform::Picture p = platform::LoadPicture(e.data());
    EXPECT_EQ(p.width, e.width);
    EXPECT_EQ(p.height, e.height);
    EXPECT_EQ(p.rgb.size(), static_cast<std::size_t>(e.width) * e.height * 3);
}

// The last argument names each instance after its picture, so a failure reads as, for example,
// All/EmbeddedPicture.DecodesToItsSize/KeyCard.
INSTANTIATE_TEST_SUITE_P(
    All, EmbeddedPicture,
    testing::Values(Expected{"PanoramaLarge", assets::PanoramaLarge, 2048, 2048},
                    Expected{"PanoramaSmall", assets::PanoramaSmall, 1024, 1024},
                    Expected{"NoticeMedium", assets::NoticeMedium, 610, 80},
                    Expected{"NoticeLow", assets::NoticeLow, 610, 80},
                    Expected{"KeyCard", assets::KeyCard, 650, 286},
                    Expected{"Icon", assets::Icon, 48, 48}),
    [](const testing::TestParamInfo<Expected>& info) { return std::string(info.param.name); });

// Checks raw bytes rather than decoded pixels: the JPEG start marker of each photo, and the icon's
// BMP headers read as little-endian fields.
TEST(Pictures, JpegsAreJpegsAndTheIconIsA24BitBottomUpBitmap) {
    for (auto data : {assets::PanoramaLarge(), assets::PanoramaSmall(), assets::NoticeMedium(), assets::NoticeLow(),
                      assets::KeyCard()}) {
        ASSERT_GT(data.size(), 4u);
        EXPECT_EQ(data[0], 0xFF);
        EXPECT_EQ(data[1], 0xD8);  // start of image
    }
    const auto icon = assets::Icon();
    // A 14-byte file header and a 40-byte info header, then 48 rows of 48 three-byte pixels with
    // no padding, since 144 bytes per row is already a multiple of four: 54 + 6912 = 6966 bytes.
    ASSERT_EQ(icon.size(), 54u + 48 * 48 * 3);
    auto u32 = [&](std::size_t at) {
        // Assembles four bytes least significant first; each byte is promoted to int before it is
        // shifted.
        return static_cast<std::uint32_t>(icon[at] | icon[at + 1] << 8 | icon[at + 2] << 16 | icon[at + 3] << 24);
    };
    EXPECT_EQ(icon[0], 'B');
    EXPECT_EQ(icon[1], 'M');
    // Offset 2 holds the size of the whole file.
    EXPECT_EQ(u32(2), icon.size());
    EXPECT_EQ(u32(10), 54u);  // pixels right after the two headers
    // Offset 14 holds the size of the info header, 40 for its common form.
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(u32(22)), 48);  // positive height: bottom row first
    // Offset 28, two bytes, holds the bits per pixel.
    EXPECT_EQ(icon[28] | icon[29] << 8, 24);
    EXPECT_EQ(u32(30), 0u);  // uncompressed
}

// The parameter picks the panorama: true for the large one, false for the small.
class Panorama : public testing::TestWithParam<bool> {
protected:
    platform::Picture Load() const {
        return platform::LoadPicture(GetParam() ? assets::PanoramaLarge() : assets::PanoramaSmall());
    }
};

TEST_P(Panorama, LeftAndRightEdgesMeetAtTheSeam) {
    const platform::Picture p = Load();
    // Compares the last column with the first, the two that meet when the panorama wraps round.
    const double seam = ColumnDifference(p, p.width - 1, 0);
    // Neighbouring columns elsewhere give the scale of an ordinary step from one column to the next.
    double ordinary = 0;
    // Four sample columns, at 128, 256, 512 and 768 for width 1024, each compared with its right
    // neighbour; a quarter of each is added, giving their average.
    for (int x : {p.width / 8, p.width / 4, p.width / 2, 3 * p.width / 4}) {
        ordinary += ColumnDifference(p, x, x + 1) / 4;
    }
    EXPECT_LT(seam, 3.0);
    // The + 1.0 keeps the bound usable when the ordinary step is close to zero.
    EXPECT_LT(seam, 2.0 * ordinary + 1.0) << "ordinary step " << ordinary;
    // The measure itself sees a difference between columns far apart.
    EXPECT_GT(ColumnDifference(p, 0, p.width / 2), 4.0 * seam);
}

TEST_P(Panorama, EachPoleIsOneColour) {
    const platform::Picture p = Load();
    // A few levels of JPEG noise are allowed.
    EXPECT_LE(RowSpread(p, 0), 8.0);
    // The first and the last row each stand for a single pole point, so all their pixels should
    // share one colour.
    EXPECT_LE(RowSpread(p, p.height - 1), 8.0);
    // A row a quarter of the way down crosses sky, clouds and sun and is anything but one colour.
    EXPECT_GT(RowSpread(p, p.height * 3 / 8), 40.0);
}

TEST_P(Panorama, SkyOnTopAndMeadowBelow) {
    // The texture's first row sits at the lower pole, so a picture upside down would show here.
    const platform::Picture p = Load();
    // The first quarter of rows against the last quarter; for height 1024 these are rows 0 to 255
    // and 768 to 1023.
    const Rgb sky = MeanOfRows(p, 0, p.height / 4);
    const Rgb ground = MeanOfRows(p, 3 * p.height / 4, p.height);
    // Blue must beat red by more than 40 levels in the top band, and in the bottom band green must
    // beat blue by more than 40 and also beat red.
    EXPECT_GT(sky.b, sky.r + 40);
    EXPECT_GT(ground.g, ground.b + 40);
    EXPECT_GT(ground.g, ground.r);
}

// testing::Bool() runs every Panorama test twice, named Large and Small.
INSTANTIATE_TEST_SUITE_P(BothSizes, Panorama, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Large" : "Small"; });

// Each small pixel is compared with the plain average of the 2 by 2 block of large pixels it
// covers, and the mean difference over the whole picture must stay under 3 levels.
TEST(Pictures, SmallPanoramaIsTheLargeOneScaledDown) {
    const platform::Picture large = platform::LoadPicture(assets::PanoramaLarge());
    const platform::Picture small = platform::LoadPicture(assets::PanoramaSmall());
    // ASSERT stops the test if the sizes are not exactly double, since the block indexing below
    // would then read past the large picture.
    ASSERT_EQ(large.width, 2 * small.width);
    ASSERT_EQ(large.height, 2 * small.height);
    double sum = 0;
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            const Rgb a = PixelAt(large, 2 * x, 2 * y), b = PixelAt(large, 2 * x + 1, 2 * y),
                      c = PixelAt(large, 2 * x, 2 * y + 1), d = PixelAt(large, 2 * x + 1, 2 * y + 1);
            const Rgb box{(a.r + b.r + c.r + d.r) / 4, (a.g + b.g + c.g + d.g) / 4, (a.b + b.b + c.b + d.b) / 4};
            sum += Difference(box, PixelAt(small, x, y));
        }
    }
    EXPECT_LT(sum / (static_cast<double>(small.width) * small.height), 3.0);
}

// The two notices share one size but must differ on average by more than one level per channel, so
// they are not the same picture.
TEST(Pictures, TheTwoNoticesDiffer) {
    const platform::Picture medium = platform::LoadPicture(assets::NoticeMedium());
    const platform::Picture low = platform::LoadPicture(assets::NoticeLow());
    ASSERT_EQ(medium.rgb.size(), low.rgb.size());
    double sum = 0;
    for (int y = 0; y < medium.height; ++y) {
        for (int x = 0; x < medium.width; ++x) {
            sum += Difference(PixelAt(medium, x, y), PixelAt(low, x, y));
        }
    }
    EXPECT_GT(sum / (medium.width * medium.height), 1.0);
}

// Counts the pixels of each hue in the rows above row 241 and below it; only the count above is
// checked, and it must exceed 20 for every colour.
TEST(Pictures, KeyCardPrintsTheColourFiltersInTheirColoursWhereEveryWindowShowsThem) {
    // The settings window shows only the top 241 rows of the card.
    const platform::Picture card = platform::LoadPicture(assets::KeyCard());
    struct Hue {
        const char* name;
        std::function<bool(Rgb)> is;
    };
    // Thresholds per colour; blue must also exceed green by 50, so greenish-blue pixels do not
    // count as blue.
    const Hue hues[] = {
        {"green", [](Rgb c) { return c.g > 160 && c.r < 130 && c.b < 130; }},
        {"red", [](Rgb c) { return c.r > 200 && c.g < 130 && c.b < 130; }},
        {"blue", [](Rgb c) { return c.b > 200 && c.r < 140 && c.b > c.g + 50; }},
        {"yellow", [](Rgb c) { return c.r > 200 && c.g > 180 && c.b < 110; }},
    };
    for (const Hue& hue : hues) {
        int above = 0, below = 0;
        for (int y = 0; y < card.height; ++y) {
            for (int x = 0; x < card.width; ++x) {
                (y < 241 ? above : below) += hue.is(PixelAt(card, x, y)) ? 1 : 0;
            }
        }
        EXPECT_GT(above, 20) << hue.name;
    }
}

}  // namespace
