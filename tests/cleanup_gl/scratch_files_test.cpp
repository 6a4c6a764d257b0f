// LoadGLTextures where the prefix is not as the program made it: links below the prefix, a prefix that is
// a link, leftovers of earlier runs, a prefix that others may write into.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "base/prefix_fixture.h"
#include "platform/files.h"
#include "support/viewer/viewer_fixture.h"
#include "viewer/Texture.h"

namespace {

namespace fs = std::filesystem;
using basetest::EndedProcess;
using basetest::ScopedEnv;
using basetest::StderrCapture;
using scenetest::Viewer;

constexpr const char* kBitmapName = "tavirmo_panorama.bmp";

GLint TextureWidth() {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    return value;
}

void Write(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// Every path below the folder with its content ("<folder>" for folders, "-> target" for links), not
// following links: what "untouched" compares.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_symlink()) {
            contents[name] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            contents[name] = "<folder>";
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            contents[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return contents;
}

class ScratchFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Viewer();
        driveC_ = platform::MapPath("C:\\");
        folder_ = platform::MapPath(Texture::ScratchFolder);
        fs::remove_all(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        scenetest::UsePatternTexture();
    }
    std::string driveC_, folder_;
    testsupport::TempDir outside_;  // where a link leads
};

// A link at C:\drusimet or at C:\ leads to a folder holding a file of the scratch bitmap's name and
// another file: neither is touched, nothing is added, and the sphere goes without the picture.
TEST_F(ScratchFiles, LinksBelowThePrefixAreNotFollowed) {
    Write(outside_.path() + "/" + kBitmapName, "not the program's");
    Write(outside_.path() + "/other.txt", "stays");
    const auto before = Contents(outside_.path());
    const std::string prefix = platform::PrefixFolder();

    struct Case {
        const char* what;
        std::string link;
    };
    for (const Case& c : {Case{"C:\\drusimet", folder_}, Case{"C:\\", driveC_}}) {
        SCOPED_TRACE(c.what);
        const std::string moved = c.link + ".real";
        if (c.link == driveC_) fs::rename(driveC_, moved);
        fs::create_directory_symlink(outside_.path(), c.link);
        const auto prefixBefore = Contents(prefix);

        EXPECT_TRUE(Viewer().LoadGLTextures());

        EXPECT_EQ(TextureWidth(), 0) << "the sphere shows without the picture";
        EXPECT_EQ(Contents(outside_.path()), before);
        EXPECT_EQ(Contents(prefix), prefixBefore);
        fs::remove(c.link);
        if (c.link == driveC_) fs::rename(moved, driveC_);
    }
}

TEST_F(ScratchFiles, APrefixThatIsALinkWorksAsItsFolder) {
    fs::create_directory(outside_.path() + "/real");
    fs::create_directory_symlink(outside_.path() + "/real", outside_.path() + "/link");
    const ScopedEnv prefix("TAVIRMO_PREFIX", outside_.path() + "/link");

    EXPECT_TRUE(Viewer().LoadGLTextures());

    EXPECT_EQ(TextureWidth(), 2048);
    EXPECT_TRUE(fs::is_symlink(outside_.path() + "/link"));
    EXPECT_EQ(Contents(outside_.path() + "/real"), (std::map<std::string, std::string>{{"drive_c", "<folder>"}}));
}

// The temporary file of a save that a process left when it died goes with the next save; that of a
// process that still runs stays, and the scratch folder with it.
TEST_F(ScratchFiles, LeftoversOfEndedProcessesGoThoseOfRunningOnesStay) {
    const std::string ended = "." + std::string(kBitmapName) + ".tmp-" + std::to_string(EndedProcess()) + "-0";
    const std::string running = "." + std::string(kBitmapName) + ".tmp-" + std::to_string(getppid()) + "-3";
    fs::create_directory(folder_);
    Write(folder_ + "/" + ended, std::string(1000, 'x'));
    Write(folder_ + "/" + kBitmapName, "a stale bitmap");
    Write(folder_ + "/" + running, "being written");

    EXPECT_TRUE(Viewer().LoadGLTextures());
    EXPECT_EQ(TextureWidth(), 2048);
    EXPECT_EQ(Contents(folder_), (std::map<std::string, std::string>{{running, "being written"}}));

    fs::remove(folder_ + "/" + running);
    Write(folder_ + "/" + ended, std::string(1000, 'x'));
    EXPECT_TRUE(Viewer().LoadGLTextures());
    EXPECT_FALSE(fs::exists(folder_)) << "nothing is left";
}

// An existing prefix keeps its mode; one that the group may write into is not written into at all.
TEST_F(ScratchFiles, APrefixOthersMayWriteIntoIsLeftAlone) {
    const std::string prefix = outside_.path() + "/shared";
    fs::create_directory(prefix);
    chmod(prefix.c_str(), 0775);
    const ScopedEnv env("TAVIRMO_PREFIX", prefix);

    StderrCapture captured;
    EXPECT_TRUE(Viewer().LoadGLTextures());
    const std::string said = captured.Finish();

    EXPECT_EQ(TextureWidth(), 0);
    EXPECT_TRUE(fs::is_empty(prefix));
    struct stat st;
    ASSERT_EQ(stat(prefix.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0775u);
    EXPECT_EQ(said, "tavirmo: not writing into " + prefix + ": others may write into it\n");
}

}  // namespace
