// LoadGLTextures on the real renderer: which picture and notice, what reaches the texture, and what
// stays behind in the scratch folder.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "support/viewer/intercepted.h"
#include "support/viewer/viewer_fixture.h"
#include "viewer/Texture.h"

namespace {

using namespace scenetest;
namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, because
// both stream iterators are then already at the end.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Queries level 0 of whatever texture is bound to GL_TEXTURE_2D. A texture name that has no image
// reports 0 here, and the failure tests rely on that.
GLint BoundTextureSize(GLenum which) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &value);
    return value;
}

class TextureLoad : public ::testing::Test {
protected:
    // Viewer() runs first so the viewer exists before its scratch paths and notices are used. The
    // folder is removed so every test starts without it. Both notices are hidden so a test sees
    // only what its own load shows.
    void SetUp() override {
        Viewer();
        folder_ = platform::MapPath(Texture::ScratchFolder);
        bitmap_ = platform::MapPath(Texture::ScratchBitmap);
        fs::remove_all(folder_);
        Viewer().Foto_Orta_Mesaj.SetVisible(false);
        Viewer().Foto_Dusuk_Mesaj.SetVisible(false);
    }
    void TearDown() override {
        // The error_code overload keeps a folder that cannot be removed from throwing during
        // teardown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        UsePatternTexture();
    }
    std::string folder_, bitmap_;
};

// One row of the table: the size the renderer is made to report, the edge the texture must then
// have, and whether Foto_Dusuk_Mesaj rather than Foto_Orta_Mesaj must show.
struct Choice {
    std::int32_t reported;
    std::int32_t picture;
    bool lowNotice;
};

TEST_F(TextureLoad, ReportedMaximumSizeChoosesPictureAndNotice) {
    Form1Window& viewer = Viewer();
    // Only a reported 1024 picks the 1024 picture and Foto_Dusuk_Mesaj. The values 2048, 4096, 512
    // and 0 all end with the 2048 picture, so larger, smaller and zero sizes are not taken as
    // small.
    for (const Choice c : {Choice{1024, 1024, true}, Choice{2048, 2048, false}, Choice{4096, 2048, false},
                           Choice{512, 2048, false}, Choice{0, 2048, false}}) {
        SCOPED_TRACE(::testing::Message() << "maximum texture size " << c.reported);
        viewer.Foto_Orta_Mesaj.SetVisible(false);
        viewer.Foto_Dusuk_Mesaj.SetVisible(false);
        // A nonzero name is planted here so the last expectation proves the load resets
        // TextureNames[1] to 0.
        viewer.View.TextureNames[1] = 77;
        // This lives only for one pass of the loop, so each pass reports its own size.
        const testsupport::ReportedMaxTextureSize reported(c.reported);

        EXPECT_TRUE(viewer.LoadGLTextures());

        EXPECT_EQ(viewer.Foto_Dusuk_Mesaj.Visible(), c.lowNotice);
        EXPECT_EQ(viewer.Foto_Orta_Mesaj.Visible(), !c.lowNotice);
        // The real renderer takes either size, so the saved picture's size shows in the texture.
        EXPECT_EQ(BoundTextureSize(GL_TEXTURE_WIDTH), c.picture);
        EXPECT_EQ(BoundTextureSize(GL_TEXTURE_HEIGHT), c.picture);
        // The name the load created must be nonzero and must be the one left bound.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_NE(viewer.View.TextureNames[0], 0);
        EXPECT_EQ(bound, viewer.View.TextureNames[0]);
        EXPECT_EQ(viewer.View.TextureNames[1], 0);
    }
}

TEST_F(TextureLoad, UnlessATestSaysOtherwiseTheRendererIsAskedAndTheLargePictureLoads) {
    GLint reported = 0;
    // This reads the renderer's true maximum with no reported size in place. If it were 1024, the
    // 2048 expectation below could not hold.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &reported);
    ASSERT_NE(reported, 1024) << "this renderer would choose the small picture";
    EXPECT_TRUE(Viewer().LoadGLTextures());
    EXPECT_EQ(BoundTextureSize(GL_TEXTURE_WIDTH), 2048);
    EXPECT_TRUE(Viewer().Foto_Orta_Mesaj.Visible());
}

// The rows reach OpenGL as the bitmap file lays them out: bottom row first, blue-green-red, nothing
// swapped.
TEST_F(TextureLoad, TexelsAreThePicturesRowsAsTheBitmapLaysThemOut) {
    // The expected rows come from the decoded small panorama flipped vertically. Row y of the
    // file, counted from the bottom, is picture row height - 1 - y.
    const platform::Picture picture = platform::LoadPicture(assets::PanoramaSmall());
    ASSERT_EQ(picture.width, 1024);
    const std::vector<std::uint8_t> rows = testbitmap::Rows(picture.width, picture.height, [&](int x, int y) {
        const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(picture.height - 1 - y) * picture.width + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    });
    // Reporting 1024 makes the load choose this same small picture, as the table test shows.
    const testsupport::ReportedMaxTextureSize reported(1024);
    Viewer().LoadGLTextures();
    std::vector<std::uint8_t> texels(rows.size());
    // An alignment of 4 matches the 4-byte padding of bitmap rows. At 1024 pixels a row is 3072
    // bytes, already a multiple of 4. Reading back as GL_BGR keeps the file's byte order, so the
    // vectors compare directly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(texels == rows);
}

TEST_F(TextureLoad, ScratchFolderComesAndGoesAndKeepsOtherFiles) {
    {
        SCOPED_TRACE("no folder before");
        Viewer().LoadGLTextures();
        EXPECT_EQ(BoundTextureSize(GL_TEXTURE_WIDTH), 2048) << "the picture went through the folder";
        EXPECT_FALSE(fs::exists(folder_));
    }
    {
        SCOPED_TRACE("a folder holding another file");
        fs::create_directories(folder_);
        // A foreign file must survive with its two bytes and keep the folder alive; only the
        // scratch bitmap may go.
        WriteFile(folder_ + "/notlar.txt", {'a', 'b'});
        Viewer().LoadGLTextures();
        EXPECT_TRUE(fs::exists(folder_ + "/notlar.txt"));
        EXPECT_EQ(ReadFile(folder_ + "/notlar.txt"), (std::vector<std::uint8_t>{'a', 'b'}));
        EXPECT_FALSE(fs::exists(bitmap_));
        fs::remove_all(folder_);
    }
    {
        SCOPED_TRACE("a stale scratch bitmap");
        fs::create_directories(folder_);
        // A leftover bitmap that is not a picture must be overwritten, not read. The 2048 width
        // shows the fresh picture loaded, and the folder is gone afterwards.
        WriteFile(bitmap_, std::vector<std::uint8_t>(100, 0xAB));
        Viewer().LoadGLTextures();
        EXPECT_EQ(BoundTextureSize(GL_TEXTURE_WIDTH), 2048) << "the stale file was not replaced";
        EXPECT_FALSE(fs::exists(folder_));
    }
}

// A file where the folder should be: removing, making, saving and opening all fail, and the call
// still ends with true, a notice and a texture without a picture.
TEST_F(TextureLoad, EveryStepFailingStillGivesTrue) {
    // A one-byte plain file takes the folder's path. The last check proves nothing wrote over it.
    WriteFile(folder_, {'x'});
    EXPECT_TRUE(Viewer().LoadGLTextures());
    EXPECT_TRUE(Viewer().Foto_Orta_Mesaj.Visible());
    EXPECT_EQ(BoundTextureSize(GL_TEXTURE_WIDTH), 0);
    EXPECT_NE(Viewer().View.TextureNames[0], 0);
    EXPECT_EQ(ReadFile(folder_), (std::vector<std::uint8_t>{'x'}));
    fs::remove(folder_);
}

struct Hostile {
    const char* what;
    std::vector<std::uint8_t> file;
};

// Each entry pairs a trace label with bytes for the scratch bitmap. In 32-bit arithmetic, 65536 x
// 65536 x 3 bytes is 0 and 65536 x 21846 x 3 is 131072, which is what the two wrap cases claim.
std::vector<Hostile> HostileFiles() {
    using testbitmap::File;
    // 8 pixels x 3 bytes = 24 per row, already 4-aligned, so these rows total 192 bytes.
    // short_pixel_data claims 64 x 64, which is 12288 bytes.
    const std::vector<std::uint8_t> rows = testbitmap::Rows(8, 8, [](int, int) { return Rgb{9, 9, 9}; });
    return {
        {"empty", {}},
        {"truncated_header", std::vector<std::uint8_t>(30, 0x41)},
        {"short_pixel_data", File({.width = 64, .height = 64}, rows)},
        {"huge_width", File({.width = std::numeric_limits<std::int32_t>::max(), .height = 1}, rows)},
        {"size_wraps_to_zero", File({.width = 65536, .height = 65536}, rows)},
        {"size_wraps_small", File({.width = 65536, .height = 21846}, rows)},
        {"negative_height", File({.width = 8, .height = -8}, rows)},
        {"eight_bit", File({.width = 8, .height = 8, .bitCount = 8, .colorsUsed = 2}, rows)},
        {"info_size_12", File({.width = 8, .height = 8, .infoSize = 12}, rows)},
        {"info_size_124", File({.width = 8, .height = 8, .infoSize = 124}, rows)},
    };
}

TEST_F(TextureLoad, HostileScratchBitmapsUploadNothing) {
    for (const Hostile& h : HostileFiles()) {
        SCOPED_TRACE(h.what);
        // Every file must leave a zero-size texture, no GL error and no folder. glGetError also
        // clears the flag it returns, so one case does not leak into the next.
        EXPECT_TRUE(LoadTextureFromAlteredFile(h.file));
        EXPECT_EQ(BoundTextureSize(GL_TEXTURE_WIDTH), 0);
        EXPECT_EQ(BoundTextureSize(GL_TEXTURE_HEIGHT), 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_FALSE(fs::exists(folder_));
    }
}

// Rows whose width is not a multiple of 4 bytes carry fill bytes in the file, which OpenGL skips too.
TEST_F(TextureLoad, OddWidthRowsArriveWithoutShear) {
    // 5 pixels x 3 bytes = 15, so each file row carries 1 fill byte to reach 16. Colours that
    // differ in both x and y make any shear show as mismatched texels.
    const auto colour = [](int x, int y) { return Rgb{static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(60 * y), 7}; };
    ASSERT_TRUE(LoadTextureOf(testbitmap::File({.width = 5, .height = 3}, testbitmap::Rows(5, 3, colour))));
    ASSERT_EQ(BoundTextureSize(GL_TEXTURE_WIDTH), 5);
    ASSERT_EQ(BoundTextureSize(GL_TEXTURE_HEIGHT), 3);
    std::vector<std::uint8_t> texels(5 * 3 * 3);
    // Alignment 1 reads back 15 bytes per row with no padding, filling exactly the 45-byte buffer.
    // Restoring 4 returns OpenGL's default pack alignment for later reads.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t* t = &texels[static_cast<std::size_t>(y * 5 + x) * 3];
            EXPECT_EQ((Rgb{t[0], t[1], t[2]}), colour(x, y)) << "texel " << x << "," << y;
        }
    }
}

}  // namespace
