// Draws the program's embedded pictures into a folder: generate-assets <folder>.
// The output depends on nothing but this code and the Liberation fonts: no clock, no outside seed.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "assets/pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    try {
        using namespace drawing;
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);

        constexpr int kPanoramaQuality = 88, kCardQuality = 92;
        const Raster panorama = DrawPanorama(2048);
        WriteJpeg(folder / "panorama_2048.jpg", panorama, kPanoramaQuality, false);
        WriteJpeg(folder / "panorama_1024.jpg", HalveWrapped(panorama), kPanoramaQuality, false);
        // Full colour resolution keeps the coloured lettering crisp.
        WriteJpeg(folder / "notice_medium.jpg", DrawQualityNotice(Quality::Medium), kCardQuality, true);
        WriteJpeg(folder / "notice_low.jpg", DrawQualityNotice(Quality::Low), kCardQuality, true);
        WriteJpeg(folder / "keycard.jpg", DrawKeyCard(), kCardQuality, true);
        WriteBitmap(folder / "icon.bmp", DrawIcon());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generate-assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
