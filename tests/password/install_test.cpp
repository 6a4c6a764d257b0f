// The copy of the program into the system directory as a screen-saver file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/prefix_fixture.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "viewer/Form1.h"

namespace passwordtest {
namespace {

class Install : public basetest::PrefixTest {
protected:
    void SetUp() override {
        programFolder_ = root() + "/programs";
        std::filesystem::create_directories(programFolder_);
    }
    void TearDown() override { platform::SetProgramPath(""); }

    // The running program's file is at this name in the program folder.
    void RunningAs(const std::string& fileName) { platform::SetProgramPath(programFolder_ + "/" + fileName); }
    std::string ProgramFile(const std::string& fileName) const { return programFolder_ + "/" + fileName; }
    std::string SystemFile(const std::string& fileName) const { return driveC() + "/WINDOWS/SYSTEM/" + fileName; }

    std::string programFolder_;
};

TEST_F(Install, CopiesTheExeOfTheProgramsNameAsAScreenSaver) {
    const struct {
        const char* running;   // the running file's name
        const char* scr;       // the file that lands in the system directory
    } cases[] = {
        {"saver.exe", "saver.scr"},
        {"saver", "saver.scr"},          // no extension: still the .exe beside it
        {"saver.bin", "saver.scr"},
        {"Tavirmo.SCR", "Tavirmo.scr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running);
        const std::string stem = std::filesystem::path(c.running).stem();
        WriteHost(ProgramFile(stem + ".exe"), "program of " + stem);
        RunningAs(c.running);
        Form1().ekran_koruyucu_yap();
        EXPECT_EQ(ReadHost(SystemFile(c.scr)), "program of " + stem);
    }
    // A copy that stands there already is replaced.
    WriteHost(ProgramFile("saver.exe"), "newer program");
    RunningAs("saver.exe");
    Form1().ekran_koruyucu_yap();
    EXPECT_EQ(ReadHost(SystemFile("saver.scr")), "newer program");
}

TEST_F(Install, WithoutTheExeTheCopyFailsAndNothingLands) {
    WriteHost(ProgramFile("saver.bin"), "the running file is no .exe");
    RunningAs("saver.bin");
    EXPECT_RUNTIME_ERROR(Form1().ekran_koruyucu_yap(), platform::ErrFileNotFound);
    EXPECT_FALSE(Exists(SystemFile("saver.scr")));
}

}  // namespace
}  // namespace passwordtest
