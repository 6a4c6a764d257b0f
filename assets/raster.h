// Pictures while the generator draws them: floating-point colour, and the writers for the finished files.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace drawing {

struct Colour {
    float r = 0, g = 0, b = 0;
};

inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator*(Colour a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Colour Mix(Colour a, Colour b, float t) { return a * (1.0f - t) + b * t; }
// A colour given as 0xRRGGBB.
Colour Hex(std::uint32_t rgb);

// Rows top first; components nominally 0..1.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;

    Raster(int w, int h, Colour fill = {});
    Colour& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Colour& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Lays a colour over a pixel with the given coverage (0..1); pixels outside are ignored.
    void Blend(int x, int y, Colour c, float coverage);
};

// Axis-aligned rectangle with rounded corners, anti-aliased; corners of radius 0 are square.
void FillRoundedRect(Raster& r, float x0, float y0, float x1, float y1, float radius, Colour c);
// The outline of the same shape, `thickness` pixels wide, lying inside the rectangle.
void StrokeRoundedRect(Raster& r, float x0, float y0, float x1, float y1, float radius, float thickness,
                       Colour c);
// Vertical gradient from `top` to `bottom` over the rows y0..y1 (clipped to the raster).
void FillGradient(Raster& r, int y0, int y1, Colour top, Colour bottom);

// Half the width and height: each pixel of the result is a [1 3 3 1] / 8 tent over the source in both
// directions, wrapping around horizontally (the panorama is a closed circle) and clamped at top and bottom.
Raster HalveWrapped(const Raster& source);

// 8-bit red-green-blue bytes, rows top first, rounded and clamped.
std::vector<std::uint8_t> ToBytes(const Raster& r);

// Baseline JPEG with optimised Huffman tables; `fullChroma` keeps colour at full resolution (4:4:4)
// instead of halving it in both directions (4:2:0).
void WriteJpeg(const std::filesystem::path& path, const Raster& r, int quality, bool fullChroma);
// 24-bit Windows bitmap: 14-byte file header, 40-byte information header, rows bottom first in
// blue-green-red order, each row padded to a multiple of 4 bytes.
void WriteBitmap(const std::filesystem::path& path, const Raster& r);

}  // namespace drawing
