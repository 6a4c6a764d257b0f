// Little-endian numbers in byte buffers, as Windows file formats (the bitmap file) store them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Reads the low byte first, so bytes 0x34 then 0x12 give 0x1234; at must leave room for both
// bytes.
inline std::uint16_t GetU16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

inline std::uint32_t GetU32(std::span<const std::uint8_t> d, std::size_t at) {
    // Each byte is widened before shifting, so the top byte's shift by 24 stays unsigned.
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

inline std::int32_t GetI32(std::span<const std::uint8_t> d, std::size_t at) {
    // The same bits as GetU32, read as signed: FF FF FF FF gives -1.
    return static_cast<std::int32_t>(GetU32(d, at));
}

inline void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Appends four bytes, lowest first.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) { PutU32(out, static_cast<std::uint32_t>(v)); }

}  // namespace platform
