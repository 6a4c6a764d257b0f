// The program ended from outside while it loads the panorama or shows it: by SIGTERM, SIGINT or SIGHUP,
// or by losing its X server. A preloaded shim holds the program at each moment of its work on the scratch
// bitmap, so the moment is hit every time; the program, on a server of its own, must end while it is
// still held and leave nothing under drive_c.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/xserver.h"
#include "viewer/Texture.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kCaption = "Tavirmo Ekran Koruyucusu";
constexpr const char* kBitmapName = "tavirmo_panorama.bmp";
constexpr auto kLoading = 60s;     // loading the large picture on a loaded machine, with room to spare
constexpr auto kEnding = 10s;      // only a program that never ends misses this

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(folder, error)) names.insert(e.path().filename().string());
    return names;
}

// Everything below the folder, as paths relative to it.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        paths.push_back(fs::relative(it->path(), folder).string());
    return paths;
}

std::string Describe(const std::vector<std::string>& paths) {
    std::string text;
    for (const auto& p : paths) text += " " + p;
    return text.empty() ? " (nothing)" : text;
}

// The program started under the shim, holding at the given moments.
class HeldProgram {
public:
    HeldProgram(const std::string& display, const std::string& moments) {
        program_ = std::make_unique<testsupport::Child>(
            testsupport::ProgramPath(), std::vector<std::string>{"/s"},
            std::vector<std::pair<std::string, std::string>>{{"DISPLAY", display},
                                                             {"TAVIRMO_PREFIX", prefix_.path()},
                                                             {"LD_PRELOAD", SCRATCH_HOLD_SHIM},
                                                             {"SCRATCH_HOLD_NAME", kBitmapName},
                                                             {"SCRATCH_HOLD_AT", moments},
                                                             {"SCRATCH_HOLD_DIR", holds_.path()}});
    }
    // Waits until the program holds at the moment (or has ended).
    bool ReachAndStay(const std::string& moment) {
        return testsupport::WaitFor([&] { return fs::exists(holds_.path() + "/at-" + moment) || !program_->Running(); },
                                    std::chrono::duration_cast<std::chrono::milliseconds>(kLoading)) &&
               program_->Running();
    }
    void Release(const std::string& moment) { std::ofstream(holds_.path() + "/go-" + moment).put('\n'); }
    testsupport::Child& Program() { return *program_; }
    std::string DriveC() const { return prefix_.path() + "/drive_c"; }
    std::string Scratch() const { return DriveC() + "/drusimet"; }

private:
    testsupport::TempDir prefix_;
    testsupport::TempDir holds_;
    std::unique_ptr<testsupport::Child> program_;
};

// Sends the signal and tells how long the program took to end by it; nullopt when it did not end.
std::optional<std::chrono::milliseconds> EndBy(testsupport::Child& program, int signal, int* status) {
    const auto sent = Clock::now();
    kill(program.pid(), signal);
    *status = program.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kEnding));
    if (*status == -1) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
}

struct Moment {
    const char* name;
    const char* holdAt;  // the shim's moment; empty: the viewer shows, nothing is held
    // What the scratch folder holds at that moment: the bitmap, its temporary, or nothing.
    bool bitmap;
    bool temporary;
};

const Moment kMoments[] = {
    {"before_the_save", "create", false, false},
    {"while_writing", "write", false, true},
    {"after_the_rename", "rename", true, false},
    {"while_reading_back", "read", true, false},
    {"while_showing", "", false, false},
};

struct Case {
    int signal;
    Moment moment;
};

void PrintTo(const Case& c, std::ostream* out) { *out << sigabbrev_np(c.signal) << " " << c.moment.name; }

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(sigabbrev_np(info.param.signal)) + "_" + info.param.moment.name;
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        for (const Moment& moment : kMoments) cases.push_back({signal, moment});
    return cases;
}

// One X server for the programs of the suite: the test process shows no window there, so each program
// passes the single-instance test.
class EndedBySignal : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        server_ = new testsupport::PrivateXvfb();
        ASSERT_TRUE(server_->Running());
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static inline testsupport::PrivateXvfb* server_ = nullptr;
};

bool ViewerShows(Display* dpy) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool shows = false;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return false;
    for (unsigned i = 0; i < count && !shows; ++i) {
        char* name = nullptr;
        XWindowAttributes a;
        if (XFetchName(dpy, children[i], &name) && name) {
            shows = std::string(name) == kCaption && XGetWindowAttributes(dpy, children[i], &a) &&
                    a.map_state == IsViewable;
            XFree(name);
        }
    }
    if (children) XFree(children);
    return shows;
}

TEST_P(EndedBySignal, NothingIsLeftUnderDriveC) {
    const Case c = GetParam();
    const std::string moment = c.moment.holdAt;
    HeldProgram held(server_->DisplayName(), moment);
    if (moment.empty()) {
        Display* dpy = XOpenDisplay(server_->DisplayName().c_str());
        ASSERT_NE(dpy, nullptr);
        const bool shows = testsupport::WaitFor(
            [&] { return ViewerShows(dpy) && !fs::exists(held.Scratch()); },
            std::chrono::duration_cast<std::chrono::milliseconds>(kLoading));
        XCloseDisplay(dpy);
        ASSERT_TRUE(shows) << "the viewer did not show; stderr: " << held.Program().Stderr();
    } else {
        ASSERT_TRUE(held.ReachAndStay(moment)) << "the program never held; stderr: " << held.Program().Stderr();
        // The moment is the one the case names.
        const std::set<std::string> names = NamesIn(held.Scratch());
        EXPECT_EQ(names.count(kBitmapName), c.moment.bitmap ? 1u : 0u);
        EXPECT_EQ(names.size(), (c.moment.bitmap ? 1u : 0u) + (c.moment.temporary ? 1u : 0u));
    }

    int status = 0;
    const auto took = EndBy(held.Program(), c.signal, &status);
    ASSERT_TRUE(took.has_value()) << "the program did not end while it was held";
    EXPECT_EQ(status, 128 + c.signal) << "the signal itself ends the program";
    RecordProperty("ending_ms", static_cast<int>(took->count()));
    EXPECT_EQ(Tree(held.DriveC()), std::vector<std::string>{}) << "left:" << Describe(Tree(held.DriveC()));
}

INSTANTIATE_TEST_SUITE_P(Moments, EndedBySignal, ::testing::ValuesIn(AllCases()), CaseName);

// A second signal while the first one's removal runs (held inside it) ends the program at once.
TEST_F(EndedBySignal, ASecondSignalDuringTheRemovalEndsTheProgram) {
    HeldProgram held(server_->DisplayName(), "rename,unlink");
    ASSERT_TRUE(held.ReachAndStay("rename")) << held.Program().Stderr();
    kill(held.Program().pid(), SIGTERM);
    ASSERT_TRUE(held.ReachAndStay("unlink")) << "the removal did not start";
    int status = 0;
    ASSERT_TRUE(EndBy(held.Program(), SIGINT, &status).has_value()) << "the second signal did not end it";
    EXPECT_EQ(status, 128 + SIGINT);
}

// The X server goes away while the bitmap is on disk; the program's next request finds the connection
// lost and ends quietly, and the scratch files go first.
TEST(EndedByLostServer, NothingIsLeftUnderDriveC) {
    auto server = std::make_unique<testsupport::PrivateXvfb>();
    ASSERT_TRUE(server->Running());
    HeldProgram held(server->DisplayName(), "rename");
    ASSERT_TRUE(held.ReachAndStay("rename")) << held.Program().Stderr();
    ASSERT_EQ(NamesIn(held.Scratch()), std::set<std::string>{kBitmapName});

    server.reset();  // stops the server and waits for it
    held.Release("rename");
    EXPECT_EQ(held.Program().Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kEnding)), 0);
    EXPECT_EQ(held.Program().Stderr(), "");
    EXPECT_EQ(Tree(held.DriveC()), std::vector<std::string>{}) << "left:" << Describe(Tree(held.DriveC()));
}

}  // namespace
