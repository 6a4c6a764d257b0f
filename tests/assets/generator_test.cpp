// The generator draws the same bytes on every run: a fresh run matches what the build embedded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "assets/assets.h"
#include "support/xserver.h"

namespace {

// Reads the whole file as bytes; a missing or unreadable file gives an empty vector, which the
// loop below reports as a failure instead of comparing.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the generator into a fresh temporary folder, then compares each written picture byte for
// byte with the copy built into the program, so any change in the drawing that the embedded data
// does not share shows up here.
TEST(Generator, AFreshRunGivesTheEmbeddedBytes) {
    const std::string generator = std::string(TAVIRMO_BINARY_DIR) + "/assets/generate-assets";
    ASSERT_TRUE(std::filesystem::exists(generator)) << generator;
    testsupport::TempDir folder;
    testsupport::Child run(generator, {folder.path() + "/pictures"});
    ASSERT_EQ(run.Wait(std::chrono::seconds(60)), 0) << run.Stderr();

    const struct {
        const char* file;
        std::span<const std::uint8_t> embedded;
    } pictures[] = {
        {"panorama_2048.jpg", assets::PanoramaLarge()}, {"panorama_1024.jpg", assets::PanoramaSmall()},
        {"notice_medium.jpg", assets::NoticeMedium()},  {"notice_low.jpg", assets::NoticeLow()},
        {"keycard.jpg", assets::KeyCard()},              {"icon.bmp", assets::Icon()},
    };
    for (const auto& p : pictures) {
        const std::vector<std::uint8_t> drawn = ReadFile(folder.path() + "/pictures/" + p.file);
        ASSERT_FALSE(drawn.empty()) << p.file;
        // The four-iterator std::equal also fails when the two lengths differ.
        EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), p.embedded.begin(), p.embedded.end())) << p.file;
    }
}

// Run with no folder argument, the generator must exit with status 2.
TEST(Generator, RefusesAMissingOutputFolderArgument) {
    testsupport::Child run(std::string(TAVIRMO_BINARY_DIR) + "/assets/generate-assets", {});
    EXPECT_EQ(run.Wait(std::chrono::seconds(10)), 2);
}

}  // namespace
