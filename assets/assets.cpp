/*
 * Hands out the embedded pictures as read-only byte spans. Each picture's bytes sit between a
 * begin and an end symbol declared here with C linkage and hidden visibility. Every accessor
 * passes its pair to Between, which turns it into a span over the linked-in bytes, so nothing is
 * read or parsed here.
 */
#include "assets/assets.h"

#include <cstddef>

// Each generated picture lies between a begin and an end symbol that embed.s puts around it.
#define TAVIRMO_PICTURE_SYMBOLS(name)                                                          \
    extern "C" __attribute__((visibility("hidden"))) const std::uint8_t tavirmo_asset_##name##_begin[]; \
    extern "C" __attribute__((visibility("hidden"))) const std::uint8_t tavirmo_asset_##name##_end[];

// Each name must match the symbols exactly: panorama_2048 expands to
// tavirmo_asset_panorama_2048_begin and tavirmo_asset_panorama_2048_end.
TAVIRMO_PICTURE_SYMBOLS(panorama_2048)
TAVIRMO_PICTURE_SYMBOLS(panorama_1024)
TAVIRMO_PICTURE_SYMBOLS(notice_medium)
TAVIRMO_PICTURE_SYMBOLS(notice_low)
TAVIRMO_PICTURE_SYMBOLS(keycard)
TAVIRMO_PICTURE_SYMBOLS(icon)

namespace assets {

namespace {

std::span<const std::uint8_t> Between(const std::uint8_t* begin, const std::uint8_t* end) {
    // The length is the address difference and relies on end not preceding begin; begin at offset
    // 100 and end at 350 gives 250 bytes.
    return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::span<const std::uint8_t> PanoramaLarge() {
    return Between(tavirmo_asset_panorama_2048_begin, tavirmo_asset_panorama_2048_end);
}
std::span<const std::uint8_t> PanoramaSmall() {
    return Between(tavirmo_asset_panorama_1024_begin, tavirmo_asset_panorama_1024_end);
}
std::span<const std::uint8_t> NoticeMedium() {
    return Between(tavirmo_asset_notice_medium_begin, tavirmo_asset_notice_medium_end);
}
std::span<const std::uint8_t> NoticeLow() {
    return Between(tavirmo_asset_notice_low_begin, tavirmo_asset_notice_low_end);
}
std::span<const std::uint8_t> KeyCard() {
    return Between(tavirmo_asset_keycard_begin, tavirmo_asset_keycard_end);
}
std::span<const std::uint8_t> Icon() { return Between(tavirmo_asset_icon_begin, tavirmo_asset_icon_end); }

}  // namespace assets
