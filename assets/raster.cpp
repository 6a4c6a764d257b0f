/*
 * Implements the floating-point raster: colour parsing, per-pixel blending, anti-aliased rounded
 * rectangles built on a signed distance, vertical gradients, a wrapping half-size downsample, and
 * the two file writers. Both rectangle painters go through Paint, which visits a padded box and
 * asks a coverage function at each pixel centre; Blend then clamps that coverage and mixes it in.
 * Both writers first turn the raster into 8-bit RGB bytes with ToBytes. The JPEG writer hands
 * those bytes to libjpeg row by row, while the bitmap writer builds the whole file in memory,
 * flipping the rows and swapping to blue-green-red.
 */
#include "assets/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <jpeglib.h>  // needs size_t and FILE declared first

namespace drawing {

// Each channel byte is divided by 255, so 0xFF8000 gives (1, 128/255 ≈ 0.502, 0).
Colour Hex(std::uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f};
}

Raster::Raster(int w, int h, Colour fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

void Raster::Blend(int x, int y, Colour c, float coverage) {
    // Pixels off the raster and coverage of zero or less leave the raster untouched.
    if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0.0f) {
        return;
    }
    Colour& p = At(x, y);
    // Coverage above 1 is clamped, so the pixel becomes exactly c.
    p = Mix(p, c, std::min(coverage, 1.0f));
}

namespace {

// Signed distance from a point to a rounded rectangle: negative inside.
float RoundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius) {
    // Folds the point into one quadrant about the centre and measures it against the box shrunk by
    // the radius. Example: box 0..10, radius 2, point (5, 5): qx = qy = 0 - 3 = -3, outside = 0,
    // result -3 - 2 = -5, which is the distance to the nearest edge.
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float qx = std::fabs(px - cx) - ((x1 - x0) * 0.5f - radius);
    const float qy = std::fabs(py - cy) - ((y1 - y0) * 0.5f - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// A ramp one pixel wide centred on the edge: distance -0.5 or less gives 1, +0.5 or more gives 0,
// and 0 gives 0.5.
float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

template <class CoverageAt>
void Paint(Raster& r, float x0, float y0, float x1, float y1, Colour c, CoverageAt coverageAt) {
    // The box is widened by one pixel on each side, then clipped to the raster, so the
    // anti-aliased fringe at fractional edges is reached.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int ix1 = std::min(r.width, static_cast<int>(std::ceil(x1)) + 1);
    const int iy1 = std::min(r.height, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            // Coverage is sampled at the pixel centre, hence the +0.5.
            r.Blend(x, y, c, coverageAt(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
        }
    }
}

}  // namespace

void FillRoundedRect(Raster& r, float x0, float y0, float x1, float y1, float radius, Colour c) {
    Paint(r, x0, y0, x1, y1, c, [&](float px, float py) {
        return Coverage(RoundedRectDistance(px, py, x0, y0, x1, y1, radius));
    });
}

void StrokeRoundedRect(Raster& r, float x0, float y0, float x1, float y1, float radius, float thickness,
                       Colour c) {
    Paint(r, x0, y0, x1, y1, c, [&](float px, float py) {
        const float d = RoundedRectDistance(px, py, x0, y0, x1, y1, radius);
        // The shape's coverage minus that of the shape shrunk by thickness leaves a ring inside
        // the edge. With thickness 2, a pixel at d = -1 gets 1 - 0 = 1, and one at d = -3 gets 1 -
        // 1 = 0.
        return Coverage(d) - Coverage(d + thickness);
    });
}

void FillGradient(Raster& r, int y0, int y1, Colour top, Colour bottom) {
    const int from = std::max(0, y0), to = std::min(r.height, y1);
    for (int y = from; y < to; ++y) {
        // t runs from 0 at y0 to 1 at y1 - 1, so the last row is exactly bottom. It uses the
        // unclipped bounds, so clipping never stretches the ramp. With y0 = 0 and y1 = 5, t is 0,
        // .25, .5, .75, 1. A span of one row uses top.
        const float t = y1 - y0 > 1 ? static_cast<float>(y - y0) / static_cast<float>(y1 - y0 - 1) : 0.0f;
        const Colour c = Mix(top, bottom, t);
        for (int x = 0; x < r.width; ++x) {
            r.At(x, y) = c;
        }
    }
}

Raster HalveWrapped(const Raster& source) {
    // The weights sum to 1, so flat areas keep their colour.
    static constexpr float kTent[4] = {1.0f / 8, 3.0f / 8, 3.0f / 8, 1.0f / 8};
    // Odd sizes round down.
    const int w = source.width / 2, h = source.height / 2;
    // Horizontal pass first, into a raster of half the width and the full height.
    Raster across(w, source.height);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < w; ++x) {
            Colour sum;
            for (int k = 0; k < 4; ++k) {
                // The taps span 2x-1 .. 2x+2, centred between source columns 2x and 2x+1. Adding
                // the width before % keeps -1 non-negative, so x = 0 reads the last column.
                const int sx = (2 * x - 1 + k + source.width) % source.width;
                sum = sum + source.At(sx, y) * kTent[k];
            }
            across.At(x, y) = sum;
        }
    }
    Raster result(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Colour sum;
            for (int k = 0; k < 4; ++k) {
                // Rows are clamped rather than wrapped, so for y = 0 row 0 is weighted twice (1/8
                // + 3/8).
                const int sy = std::clamp(2 * y - 1 + k, 0, source.height - 1);
                sum = sum + across.At(x, sy) * kTent[k];
            }
            result.At(x, y) = sum;
        }
    }
    return result;
}

std::vector<std::uint8_t> ToBytes(const Raster& r) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(r.pixels.size() * 3);
    auto byte = [](float v) {
        // The value is clamped before scaling; lround rounds halves away from zero, so 0.5 becomes
        // 127.5 and then 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (const Colour& c : r.pixels) {
        bytes.push_back(byte(c.r));
        bytes.push_back(byte(c.g));
        bytes.push_back(byte(c.b));
    }
    return bytes;
}

namespace {

// The deleter closes the file on every exit from WriteJpeg, the throw included.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libjpeg cannot return from its error handler; a build tool simply gives up.
[[noreturn]] void JpegFailed(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::fprintf(stderr, "JPEG: %s\n", message);
    std::exit(1);
}

}  // namespace

void WriteJpeg(const std::filesystem::path& path, const Raster& r, int quality, bool fullChroma) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
    const std::vector<std::uint8_t> bytes = ToBytes(r);

    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    // This must follow jpeg_std_error, which fills in the defaults, and precede
    // jpeg_create_compress, so that errors during creation land here too.
    errors.error_exit = JpegFailed;
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = static_cast<JDIMENSION>(r.width);
    info.image_height = static_cast<JDIMENSION>(r.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults chooses the JPEG colour space from in_color_space, so it must come after
    // that is set. It must also come before the quality and sampling settings, which it would
    // otherwise reset.
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE;
    // Only component 0, the luma, is changed; the chroma components keep factor 1. A luma of 2 x 2
    // therefore halves colour both ways (4:2:0), while 1 x 1 keeps it whole (4:4:4).
    const int sampling = fullChroma ? 1 : 2;
    info.comp_info[0].h_samp_factor = sampling;
    info.comp_info[0].v_samp_factor = sampling;
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(r.width) * 3;
    while (info.next_scanline < info.image_height) {
        // JSAMPROW is non-const, hence the cast on the byte buffer; next_scanline counts the rows
        // already written.
        JSAMPROW row = const_cast<JSAMPROW>(bytes.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

namespace {

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

void WriteBitmap(const std::filesystem::path& path, const Raster& r) {
    // A 14-byte file header and a 40-byte information header put the pixel data at offset 54.
    constexpr std::uint32_t kHeaders = 14 + 40;
    constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch
    // Rounds each row up to a multiple of 4 bytes: width 5 gives 15 bytes, padded to 16.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(r.width) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(r.height);

    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, kHeaders + imageBytes, 4);
    PutLittleEndian(out, 0, 4);  // two reserved 16-bit fields
    PutLittleEndian(out, kHeaders, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(r.width), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(r.height), 4);  // positive: bottom row first
    PutLittleEndian(out, 1, 2);                                     // planes
    PutLittleEndian(out, 24, 2);                                    // bits per pixel
    PutLittleEndian(out, 0, 4);                                     // no compression
    PutLittleEndian(out, imageBytes, 4);
    PutLittleEndian(out, kPixelsPerMetre, 4);
    PutLittleEndian(out, kPixelsPerMetre, 4);
    PutLittleEndian(out, 0, 4);  // colours used
    PutLittleEndian(out, 0, 4);  // important colours

    const std::vector<std::uint8_t> rgb = ToBytes(r);
    // Bottom row first, to match the positive height written above.
    for (int y = r.height - 1; y >= 0; --y) {
        const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * r.width * 3;
        for (int x = 0; x < r.width; ++x) {
            // ToBytes gives red-green-blue; the bitmap wants blue-green-red.
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(r.width) * 3; pad < rowBytes; ++pad) {
            out.push_back(0);
        }
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed open and a failed write both leave the stream failed, and either is caught here.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace drawing
