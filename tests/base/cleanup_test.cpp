// The list of names removed when the program is ended by a signal, tried in a forked copy that the
// signal really ends.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/prefix_fixture.h"
#include "platform/cleanup.h"
#include "platform/files.h"
#include "support/forked.h"

namespace {

namespace fs = std::filesystem;
using platform::RemovedAtExit;

void Write(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

struct Ready {
    bool listed = false;
};

struct AfterSignal {
    bool scratchStays = false;
};

class ExitList : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return temp_.path() + "/" + name; }
    testsupport::TempDir temp_;
};

// The copy lists names, makes the files and waits for the signal.
TEST_F(ExitList, EachEndSignalRemovesTheListedNamesAndThenEndsTheProgram) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        fs::remove_all(Path("scratch"));
        fs::remove_all(Path("kept"));
        testsupport::Forked copy([&](const testsupport::Channel& channel) {
            platform::EndOnTerminationSignals();
            const platform::UniqueFd folder(open(temp_.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            // The folder first and the file in it after: the removal still takes the file first.
            const RemovedAtExit scratch(folder.Get(), "scratch");
            const RemovedAtExit bitmap(folder.Get(), "scratch/panorama.bmp");
            const RemovedAtExit later(folder.Get(), "scratch/made-after-listing");
            RemovedAtExit dropped(folder.Get(), "kept");
            fs::create_directory(Path("scratch"));
            Write(Path("scratch/panorama.bmp"), "pixels");
            Write(Path("scratch/made-after-listing"), "x");
            Write(Path("kept"), "x");
            dropped = RemovedAtExit();
            channel.Send(Ready{scratch.Listed() && bitmap.Listed() && later.Listed()});
            for (;;) pause();
        });
        const auto ready = copy.Receive<Ready>();
        ASSERT_TRUE(ready.has_value());
        EXPECT_TRUE(ready->listed);
        kill(copy.Pid(), signal);
        EXPECT_EQ(copy.Wait(), 128 + signal) << "the signal itself ends the copy";
        EXPECT_FALSE(fs::exists(Path("scratch")));
        EXPECT_TRUE(fs::exists(Path("kept"))) << "a dropped name stays";
    }
}

// A link on the way to a listed name is not followed, and a folder that holds other files stays.
TEST_F(ExitList, RemovalFollowsNoLinkAndKeepsFoldersThatAreNotEmpty) {
    fs::create_directories(Path("outside"));
    Write(Path("outside/panorama.bmp"), "not ours");
    fs::create_directory_symlink(Path("outside"), Path("linked"));
    fs::create_directories(Path("full"));
    Write(Path("full/other"), "stays");
    testsupport::Forked copy([&](const testsupport::Channel& channel) {
        platform::EndOnTerminationSignals();
        const platform::UniqueFd folder(open(temp_.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        const RemovedAtExit throughLink(folder.Get(), "linked/panorama.bmp");
        const RemovedAtExit full(folder.Get(), "full");
        channel.Send(Ready{true});
        for (;;) pause();
    });
    ASSERT_TRUE(copy.Receive<Ready>().has_value());
    kill(copy.Pid(), SIGTERM);
    EXPECT_EQ(copy.Wait(), 128 + SIGTERM);
    EXPECT_TRUE(fs::exists(Path("outside/panorama.bmp")));
    EXPECT_TRUE(fs::exists(Path("full/other")));
}

// Started under nohup, the program keeps SIGHUP ignored.
TEST_F(ExitList, ASignalIgnoredAtStartStaysIgnored) {
    testsupport::Forked copy([&](const testsupport::Channel& channel) {
        signal(SIGHUP, SIG_IGN);
        platform::EndOnTerminationSignals();
        const platform::UniqueFd folder(open(temp_.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        const RemovedAtExit listed(folder.Get(), "scratch");
        fs::create_directory(Path("scratch"));
        raise(SIGHUP);
        channel.Send(AfterSignal{fs::exists(Path("scratch"))});
    });
    const auto report = copy.Receive<AfterSignal>();
    ASSERT_TRUE(report.has_value()) << "SIGHUP ended the copy";
    EXPECT_TRUE(report->scratchStays);
    EXPECT_EQ(copy.Wait(), 0);
}

}  // namespace
