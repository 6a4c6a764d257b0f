// Windows bitmap files made byte by byte for tests, with any header values, honest or not.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace testbitmap {

// The fields of the 40-byte information header that a reader cares about.
struct Header {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 24;
    std::uint32_t infoSize = 40;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
};

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The 40 bytes of the information header.
inline std::vector<std::uint8_t> InfoHeader(const Header& h) {
    std::vector<std::uint8_t> out;
    PutLe(out, h.infoSize, 4);
    PutLe(out, static_cast<std::uint32_t>(h.width), 4);
    PutLe(out, static_cast<std::uint32_t>(h.height), 4);
    PutLe(out, 1, 2);  // planes
    PutLe(out, h.bitCount, 2);
    PutLe(out, h.compression, 4);
    PutLe(out, 0, 4);  // image size
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, h.colorsUsed, 4);
    PutLe(out, 0, 4);
    return out;
}

// A whole file: file header, information header, then the given bytes.
inline std::vector<std::uint8_t> File(const Header& h, const std::vector<std::uint8_t>& after) {
    std::vector<std::uint8_t> out{'B', 'M'};
    const std::uint32_t size = static_cast<std::uint32_t>(54 + after.size());
    PutLe(out, size, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    const std::vector<std::uint8_t> info = InfoHeader(h);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Pixel rows of a 24-bit picture, bottom row first, blue-green-red, each row filled to 4 bytes.
// colour(x, y) gives the pixel x from the left in row y from the bottom.
inline std::vector<std::uint8_t> Rows(int width, int height, const std::function<Rgb(int, int)>& colour) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> out(rowBytes * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            std::uint8_t* p = &out[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
    return out;
}

}  // namespace testbitmap
