#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>

#include "base/prefix_fixture.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "support/forked.h"

namespace {

using namespace platform;
using basetest::PrefixTest;

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t U16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A picture whose every pixel has its own colour: red = x, green = y, blue = 100 + x + y.
Picture Numbered(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.rgb.push_back(static_cast<std::uint8_t>(x));
            p.rgb.push_back(static_cast<std::uint8_t>(y));
            p.rgb.push_back(static_cast<std::uint8_t>(100 + x + y));
        }
    }
    return p;
}

// --- Windows bitmaps ---

TEST(EncodeBitmap, WritesTheHeadersFieldByField) {
    const std::vector<std::uint8_t> bmp = EncodeBitmap(Numbered(5, 3));
    const std::uint32_t rowBytes = 16;  // 15 bytes of pixels, padded to 4
    ASSERT_EQ(bmp.size(), 54u + rowBytes * 3);

    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(U32At(bmp, 2), bmp.size());  // bfSize
    EXPECT_EQ(U32At(bmp, 6), 0u);          // bfReserved1, bfReserved2
    EXPECT_EQ(U32At(bmp, 10), 54u);        // bfOffBits
    EXPECT_EQ(U32At(bmp, 14), 40u);        // biSize
    EXPECT_EQ(U32At(bmp, 18), 5u);         // biWidth
    EXPECT_EQ(U32At(bmp, 22), 3u);         // biHeight, positive: bottom row first
    EXPECT_EQ(U16At(bmp, 26), 1u);         // biPlanes
    EXPECT_EQ(U16At(bmp, 28), 24u);        // biBitCount
    EXPECT_EQ(U32At(bmp, 30), 0u);         // biCompression
    EXPECT_EQ(U32At(bmp, 34), rowBytes * 3);  // biSizeImage
    EXPECT_EQ(U32At(bmp, 38), 2835u);      // biXPelsPerMeter
    EXPECT_EQ(U32At(bmp, 42), 2835u);      // biYPelsPerMeter
    EXPECT_EQ(U32At(bmp, 46), 0u);         // biClrUsed
    EXPECT_EQ(U32At(bmp, 50), 0u);         // biClrImportant
}

TEST(EncodeBitmap, RowsGoBottomFirstInBlueGreenRedPaddedToFourBytes) {
    struct Case {
        int width, height;
        std::size_t rowBytes;
    };
    for (const Case c : {Case{5, 3, 16}, Case{4, 2, 12}, Case{1, 1, 4}, Case{2, 4, 8}, Case{3, 1, 12}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::vector<std::uint8_t> bmp = EncodeBitmap(Numbered(c.width, c.height));
        ASSERT_EQ(bmp.size(), 54 + c.rowBytes * c.height);
        for (int fileRow = 0; fileRow < c.height; ++fileRow) {
            const int y = c.height - 1 - fileRow;  // the first row in the file is the picture's bottom row
            const std::uint8_t* row = bmp.data() + 54 + fileRow * c.rowBytes;
            for (int x = 0; x < c.width; ++x) {
                EXPECT_EQ(row[3 * x + 0], 100 + x + y);  // blue
                EXPECT_EQ(row[3 * x + 1], y);            // green
                EXPECT_EQ(row[3 * x + 2], x);            // red
            }
            for (std::size_t pad = 3 * c.width; pad < c.rowBytes; ++pad) EXPECT_EQ(row[pad], 0);
        }
    }
}

TEST(EncodeBitmap, RefusesAPictureWithoutPixels) {
    EXPECT_RUNTIME_ERROR(EncodeBitmap(Picture{}), ErrInvalidPicture);
    Picture shortData = Numbered(4, 4);
    shortData.rgb.resize(10);
    EXPECT_RUNTIME_ERROR(EncodeBitmap(shortData), ErrInvalidPicture);
}

TEST(LoadPicture, ReadsBackTheBitmapsItWrites) {
    for (auto [w, h] : {std::pair{5, 3}, std::pair{48, 48}, std::pair{1, 1}, std::pair{7, 2}}) {
        const Picture original = Numbered(w, h);
        const Picture read = LoadPicture(EncodeBitmap(original));
        EXPECT_EQ(read.width, w);
        EXPECT_EQ(read.height, h);
        EXPECT_EQ(read.rgb, original.rgb) << w << "x" << h;
    }
}

TEST(LoadPicture, ReadsATopDownBitmap) {
    std::vector<std::uint8_t> bmp = EncodeBitmap(Numbered(5, 3));
    // Same rows, stored top first under a negative height.
    std::vector<std::uint8_t> topDown(bmp.begin(), bmp.begin() + 54);
    for (int fileRow = 2; fileRow >= 0; --fileRow) {
        topDown.insert(topDown.end(), bmp.begin() + 54 + fileRow * 16, bmp.begin() + 54 + (fileRow + 1) * 16);
    }
    const std::int32_t negative = -3;
    std::memcpy(&topDown[22], &negative, 4);  // the host is little-endian, as the file is
    EXPECT_EQ(LoadPicture(topDown).rgb, Numbered(5, 3).rgb);
}

TEST(LoadPicture, RefusesBitmapsItCannotRead) {
    const std::vector<std::uint8_t> good = EncodeBitmap(Numbered(5, 3));
    auto with = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> b = good;
        b[at] = value;
        return b;
    };
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {'B', 'M'},
        std::vector<std::uint8_t>(good.begin(), good.end() - 1),  // pixel rows cut short
        with(28, 32),                                             // 32 bits a pixel
        with(30, 1),                                              // run-length compressed
        with(10, 0xF0),                                           // pixels beyond the end
        with(21, 0x7F),                                           // absurd width
        {'G', 'I', 'F', '8', '9', 'a'},
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_RUNTIME_ERROR(LoadPicture(bad[i]), ErrInvalidPicture);
    }
}

// --- Saving through the files layer ---

using SavePictures = PrefixTest;

TEST_F(SavePictures, TheSavedFileReadsBackByteForByte) {
    const Picture picture = Numbered(5, 3);
    MkDir("C:\\drusimet");
    SavePicture(picture, "C:\\drusimet\\scratch.bmp");

    const std::string onDisk = ReadHost(driveC() + "/drusimet/scratch.bmp");
    const std::vector<std::uint8_t> expected = EncodeBitmap(picture);
    EXPECT_EQ(onDisk, std::string(expected.begin(), expected.end()));

    // Read the way the texture loader does: the two headers, then all pixel rows in one Get.
    BinaryFile file("C:\\drusimet\\scratch.bmp");
    std::uint8_t fileHeader[14];
    std::uint8_t infoHeader[40];
    ASSERT_EQ(file.Get(fileHeader, sizeof fileHeader), sizeof fileHeader);
    ASSERT_EQ(file.Get(infoHeader, sizeof infoHeader), sizeof infoHeader);
    std::vector<std::uint8_t> rows(16 * 3);
    ASSERT_EQ(file.Get(rows.data(), rows.size()), rows.size());
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), expected.begin() + 54));
    file.Close();
    Kill("C:\\drusimet\\scratch.bmp");
    RmDir("C:\\drusimet");
}

TEST_F(SavePictures, AManyPieceFileOfFilledRowsIsTheWholeBitmap) {
    // Rows of 1001 pixels are 3003 bytes and one fill byte; 1000 of them make a file of about 3 MB,
    // written in pieces of several hundred rows, the last one short.
    const Picture picture = Numbered(1001, 1000);
    MkDir("C:\\drusimet");
    SavePicture(picture, "C:\\drusimet\\scratch.bmp");
    const std::string onDisk = ReadHost(driveC() + "/drusimet/scratch.bmp");
    const std::vector<std::uint8_t> bytes(onDisk.begin(), onDisk.end());
    const std::vector<std::uint8_t> expected = EncodeBitmap(picture);
    EXPECT_EQ(bytes.size(), 54u + 3004u * 1000u);
    EXPECT_TRUE(bytes == expected) << "the saved file and the encoded bitmap differ";
    // Read by the decoder, which knows nothing of pieces.
    EXPECT_EQ(LoadPicture(bytes).rgb, picture.rgb);
}

// The same picture laid out as a bitmap's rows: bottom row first, red and blue bytes swapped.
Picture AsBitmapRows(const Picture& picture) {
    Picture out = picture;
    out.layout = PixelLayout::BitmapRows;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* in = picture.rgb.data() + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* to = out.rgb.data() + static_cast<std::size_t>(picture.height - 1 - y) * rowBytes;
        for (std::size_t x = 0; x < rowBytes; x += 3) {
            to[x] = in[x + 2];
            to[x + 1] = in[x + 1];
            to[x + 2] = in[x];
        }
    }
    return out;
}

TEST_F(SavePictures, APictureLaidOutAsBitmapRowsMakesTheSameFile) {
    // With and without fill bytes at the row ends, in one piece and in several.
    for (const auto& [width, height] :
         {std::pair{5, 3}, std::pair{4, 2}, std::pair{1001, 1000}, std::pair{1000, 1000}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        const Picture rgb = Numbered(width, height);
        const std::vector<std::uint8_t> expected = EncodeBitmap(rgb);
        EXPECT_TRUE(EncodeBitmap(AsBitmapRows(rgb)) == expected);
        MkDir("C:\\drusimet");
        SavePicture(AsBitmapRows(rgb), "C:\\drusimet\\scratch.bmp");
        const std::string onDisk = ReadHost(driveC() + "/drusimet/scratch.bmp");
        EXPECT_TRUE(std::vector<std::uint8_t>(onDisk.begin(), onDisk.end()) == expected);
        Kill("C:\\drusimet\\scratch.bmp");
        RmDir("C:\\drusimet");
    }
}

TEST_F(SavePictures, ReplacesAnOldFileAndFailsWithoutAFolder) {
    MkDir("C:\\drusimet");
    WriteHost(driveC() + "/drusimet/scratch.bmp", std::string(5000, 'x'));  // left from an earlier run
    SavePicture(Numbered(4, 2), "C:\\drusimet\\scratch.bmp");
    EXPECT_EQ(LoadPicture(EncodeBitmap(Numbered(4, 2))).rgb,
              LoadPicture([&] {
                  const std::string s = ReadHost(driveC() + "/drusimet/scratch.bmp");
                  return std::vector<std::uint8_t>(s.begin(), s.end());
              }()).rgb);

    const auto before = Snapshot(prefix());
    EXPECT_RUNTIME_ERROR(SavePicture(Numbered(4, 2), "C:\\nowhere\\scratch.bmp"), ErrPathNotFound);
    EXPECT_RUNTIME_ERROR(SavePicture(Numbered(4, 2), "D:\\scratch.bmp"), ErrPathNotFound);
    EXPECT_RUNTIME_ERROR(SavePicture(Picture{}, "C:\\drusimet\\empty.bmp"), ErrInvalidPicture);
    EXPECT_EQ(Snapshot(prefix()), before);
}

// --- JPEG ---

// Encodes with libjpeg, as the pictures built into the program are made.
std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, bool gray = false, bool progressive = false) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> grayRow(picture.width);
    while (info.next_scanline < info.image_height) {
        const std::uint8_t* rgb = picture.rgb.data() + std::size_t{info.next_scanline} * picture.width * 3;
        for (int x = 0; x < picture.width; ++x) grayRow[x] = rgb[3 * x];
        JSAMPROW row = const_cast<std::uint8_t*>(gray ? grayRow.data() : rgb);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// A smooth gradient, which JPEG keeps close to the original.
Picture Gradient(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.rgb.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
            p.rgb.push_back(static_cast<std::uint8_t>(y * 255 / (height - 1)));
            p.rgb.push_back(static_cast<std::uint8_t>(128));
        }
    }
    return p;
}

TEST(LoadPicture, DecodesAJpegToCloseColours) {
    const Picture original = Gradient(40, 24);
    const Picture decoded = LoadPicture(EncodeJpeg(original));
    ASSERT_EQ(decoded.width, 40);
    ASSERT_EQ(decoded.height, 24);
    ASSERT_EQ(decoded.rgb.size(), original.rgb.size());
    int worst = 0;
    for (std::size_t i = 0; i < original.rgb.size(); ++i) {
        worst = std::max(worst, std::abs(int{decoded.rgb[i]} - int{original.rgb[i]}));
    }
    EXPECT_LE(worst, 12);
    // Rows stay top first: no red in the top left corner, full red in the bottom right.
    EXPECT_LT(decoded.rgb[0], 20);
    EXPECT_GT(decoded.rgb[decoded.rgb.size() - 3], 235);
}

TEST(LoadPicture, DecodesAGrayJpegToRgb) {
    const Picture decoded = LoadPicture(EncodeJpeg(Gradient(16, 16), true));
    ASSERT_EQ(decoded.rgb.size(), 16u * 16u * 3u);
    for (std::size_t i = 0; i < decoded.rgb.size(); i += 3) {
        EXPECT_EQ(decoded.rgb[i], decoded.rgb[i + 1]);
        EXPECT_EQ(decoded.rgb[i], decoded.rgb[i + 2]);
    }
}

TEST(LoadPicture, ABrokenJpegIsAnInvalidPicture) {
    const std::vector<std::uint8_t> good = EncodeJpeg(Gradient(64, 64));
    std::vector<std::uint8_t> garbled = good;
    for (std::size_t i = 2; i < 200 && i < garbled.size(); ++i) garbled[i] = static_cast<std::uint8_t>(i * 37);
    const std::vector<std::vector<std::uint8_t>> bad = {
        {0xFF, 0xD8},                                                     // nothing after the start marker
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'},                   // header cut off
        std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2),  // data cut off
        garbled,
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_RUNTIME_ERROR(LoadPicture(bad[i]), ErrInvalidPicture);
    }
    // The decoder is left in order: a good picture still decodes afterwards.
    EXPECT_EQ(LoadPicture(good).width, 64);
}

TEST(LoadPicture, DecodesIntoTheLayoutAskedFor) {
    const Picture original = Gradient(40, 24);
    const std::vector<std::vector<std::uint8_t>> encoded = {EncodeJpeg(original), EncodeBitmap(original),
                                                            EncodeJpeg(original, true)};
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        SCOPED_TRACE(i);
        const Picture rgb = LoadPicture(encoded[i]);
        const Picture rows = LoadPicture(encoded[i], PixelLayout::BitmapRows);
        EXPECT_EQ(rgb.layout, PixelLayout::Rgb);
        EXPECT_EQ(rows.layout, PixelLayout::BitmapRows);
        EXPECT_EQ(rows.width, rgb.width);
        EXPECT_EQ(rows.height, rgb.height);
        EXPECT_TRUE(rows.rgb == AsBitmapRows(rgb).rgb) << "the same pixels, only laid out otherwise";
        if (i == 2) continue;  // grey: no colour changes down the picture
        // Green, the middle byte, grows down the picture; Row counts from the top in either layout.
        EXPECT_LT(rgb.Row(0)[1], rgb.Row(rgb.height - 1)[1]);
        EXPECT_EQ(rows.Row(0)[1], rgb.Row(0)[1]);
        EXPECT_EQ(rows.Row(rows.height - 1)[1], rgb.Row(rgb.height - 1)[1]);
    }
}

// A value of /proc/self/status in kB ("VmSize", "VmPeak"); -1 when it is not there.
long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The height and width in a progressive JPEG's frame header (SOF2), rewritten.
void DeclareSize(std::vector<std::uint8_t>& jpeg, std::uint16_t width, std::uint16_t height) {
    constexpr std::size_t kHeightAt = 5;  // after the marker, the length and the sample precision
    for (std::size_t i = 0; i + kHeightAt + 4 <= jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
            jpeg[i + kHeightAt] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + kHeightAt + 1] = static_cast<std::uint8_t>(height);
            jpeg[i + kHeightAt + 2] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + kHeightAt + 3] = static_cast<std::uint8_t>(width);
            return;
        }
    }
    ADD_FAILURE() << "no progressive frame header";
}

// What the copy that decoded the picture saw.
struct HugeJpegReport {
    bool invalidPicture = false;
    bool otherOutcome = false;
    long peakGrowthKb = 0;
};

// A few hundred bytes of progressive JPEG can declare 63781 x 5888 pixels, for which libjpeg would
// allocate some 751 MB of coefficients as decompression starts. The size is refused from the header.
TEST(LoadPicture, AHugeDeclaredSizeIsRefusedBeforeAnythingIsAllocatedForIt) {
    std::vector<std::uint8_t> jpeg = EncodeJpeg(Gradient(16, 16), true, true);
    DeclareSize(jpeg, 63781, 5888);
    ASSERT_LT(jpeg.size(), 1024u);

    testsupport::Forked copy([&jpeg](const testsupport::Channel& channel) {
        // Room for the decoder's own needs, and for the allocation were it made (so that this test sees
        // it), but not for a runaway.
        constexpr long kRoomKb = 1L << 20;  // 1 GiB
        const long sizeKb = StatusKb("VmSize");
        const rlimit limit{static_cast<rlim_t>(sizeKb + kRoomKb) * 1024, static_cast<rlim_t>(sizeKb + kRoomKb) * 1024};
        if (sizeKb < 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        HugeJpegReport report;
        const long peakBefore = StatusKb("VmPeak");
        try {
            LoadPicture(jpeg);
            report.otherOutcome = true;
        } catch (const RuntimeError& e) {
            report.invalidPicture = e.Number() == ErrInvalidPicture;
            report.otherOutcome = !report.invalidPicture;
        } catch (...) {
            report.otherOutcome = true;
        }
        report.peakGrowthKb = StatusKb("VmPeak") - peakBefore;
        channel.Send(report);
    });
    const std::optional<HugeJpegReport> report = copy.Receive<HugeJpegReport>();
    ASSERT_TRUE(report) << "the copy ended with status " << copy.Wait();
    EXPECT_TRUE(report->invalidPicture);
    EXPECT_FALSE(report->otherOutcome);
    constexpr long kLargeKb = 64L << 10;  // 64 MiB
    EXPECT_LT(report->peakGrowthKb, kLargeKb) << "the decoder allocated for the declared size";
}

// --- Decoding on a second thread ---

TEST(PictureDecode, GivesWhatTheDecoderGivesOrRaisesWhatItRaises) {
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Gradient(300, 200));
    PictureDecode decode([&jpeg] { return LoadPicture(jpeg); });
    const Picture picture = decode.Take();
    EXPECT_EQ(picture.width, 300);
    EXPECT_EQ(picture.rgb, LoadPicture(jpeg).rgb);

    const std::vector<std::uint8_t> broken = {'B', 'M', 1, 2, 3};
    PictureDecode failing([&broken] { return LoadPicture(broken); });
    EXPECT_RUNTIME_ERROR(failing.Take(), ErrInvalidPicture);

    PictureDecode neverTaken([&jpeg] { return LoadPicture(jpeg); });  // its thread is joined on the way out
}

TEST(PictureDecode, AForkedCopyNeverWaitsForTheThreadItDoesNotHave) {
    // The decoding blocks in the parent until the copy has reported, so the thread is surely running
    // when the copy is made. In the copy the same work does not block.
    const pid_t parent = getpid();
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    PictureDecode decode([&] {
        started = true;
        while (getpid() == parent && !release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Numbered(3, 2);
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    struct Report {
        int width = 0;
        int height = 0;
    };
    {
        testsupport::Forked copy([&decode](const testsupport::Channel& channel) {
            const Picture picture = decode.Take();
            channel.Send(Report{picture.width, picture.height});
        });
        const std::optional<Report> report = copy.Receive<Report>(std::chrono::seconds(10));
        ASSERT_TRUE(report) << "the copy waited for a thread that only the parent has";
        EXPECT_EQ(report->width, 3);
        EXPECT_EQ(report->height, 2);
        EXPECT_EQ(copy.Wait(), 0) << "the copy ends, though it never joined the thread";
    }
    release = true;
    EXPECT_EQ(decode.Take().rgb, Numbered(3, 2).rgb);
}

}  // namespace
