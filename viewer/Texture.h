// The panorama texture: the scratch bitmap that carries the decoded picture to OpenGL, and the check
// that its headers describe pixel rows the file really holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Texture {

inline constexpr const char* ScratchFolder = "C:\\drusimet";
inline constexpr const char* ScratchBitmap = "C:\\drusimet\\tavirmo_panorama.bmp";

inline constexpr std::size_t FileHeaderBytes = 14;  // BITMAPFILEHEADER
inline constexpr std::size_t InfoHeaderBytes = 40;  // BITMAPINFOHEADER

// The pixel rows that the upload takes: 3 bytes a pixel, blue-green-red, bottom row first, each row
// filled to a multiple of 4 bytes as in the file and as OpenGL unpacks them.
struct PixelRows {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t rowBytes = 0;
    std::uint32_t totalBytes = 0;  // rowBytes x height
};

// The rows of a bitmap whose information header is the 40-byte one, uncompressed, 24 bits a pixel,
// with positive width and height, when the bytes after the two headers hold all of them and their
// count fits in 31 bits; nothing otherwise.
std::optional<PixelRows> CheckScratchBitmap(std::span<const std::uint8_t, InfoHeaderBytes> infoHeader,
                                            std::uint64_t bytesAfterHeaders);

}  // namespace Texture
