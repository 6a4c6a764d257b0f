// The program's embedded pictures, made by the generator in this folder when the program is built.
#pragma once
#include <cstdint>
#include <span>

namespace assets {

std::span<const std::uint8_t> PanoramaLarge();   // 2048 x 2048 equirectangular panorama, JPEG
std::span<const std::uint8_t> PanoramaSmall();   // 1024 x 1024 copy, JPEG
std::span<const std::uint8_t> NoticeMedium();    // 610 x 80 medium-quality notice, JPEG
std::span<const std::uint8_t> NoticeLow();       // 610 x 80 low-quality notice, JPEG
std::span<const std::uint8_t> KeyCard();         // 650 x 286 key card, JPEG
std::span<const std::uint8_t> Icon();            // 48 x 48 program icon, 24-bit Windows bitmap

}  // namespace assets
