// The screen-saver password: changed and checked through the real dialogs, typed into by another client
// through XTest; what the password file holds; the failures that must leave it as it was; the "/A" mode
// of the program with a host window.
#include <gtest/gtest.h>

#include <crypt.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/prefix_fixture.h"
#include "password/typist.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/password.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "shell/EkranKoruYordam.h"
#include "support/forked.h"
#include "support/xserver.h"
#include "viewer/Form1.h"

namespace passwordtest {
namespace {

using namespace std::chrono_literals;
using platform::BOOL;
using platform::DWORD;

constexpr const char* kCaption = "Tavirmo Ekran Koruyucusu";
constexpr unsigned kWatchdogMs = 20000;  // a dialog still showing after this is cancelled

// The lines the dialogs show about a try that failed.
constexpr const char* kCannotCheck = "The stored password cannot be checked.";
constexpr const char* kWrongOld = "The old password is wrong.";
constexpr const char* kMismatch = "The new password and its confirmation differ.";
constexpr const char* kNotStored = "The password could not be stored: ";

std::u32string U(const char* ascii) { return std::u32string(ascii, ascii + std::strlen(ascii)); }

// The keys for the change dialog: the old password (only when one is set), the new one twice, Enter.
std::vector<Step> ChangeKeys(std::optional<std::u32string> old, std::u32string fresh, std::u32string confirm) {
    std::vector<Step> steps;
    if (old) steps.insert(steps.end(), {Text(*old), kTab});
    steps.insert(steps.end(), {Text(std::move(fresh)), kTab, Text(std::move(confirm)), kEnter});
    return steps;
}

class Password : public basetest::PrefixTest {
protected:
    // The connection is closed again after the suite, so that later tests can fork copies that open
    // their own.
    static void SetUpTestSuite() { ASSERT_TRUE(platform::OpenDisplay()); }
    static void TearDownTestSuite() { platform::CloseDisplay(); }

    void SetUp() override { platform::PrefixFolder(); }

    std::string PasswordFile() const { return prefix() + "/scrsave.pwd"; }

    // Runs the call while the typist types into the dialog with the caption. A dialog that is still
    // showing after the watchdog's time is cancelled, so a test fails instead of hanging.
    template <class Call>
    auto Typed(const char* caption, std::vector<Step> script, Call call, DialogSeen* seen = nullptr) {
        const platform::TimerId watchdog = platform::CreateTimer([] {
            if (const auto box = static_cast<platform::HWND>(platform::CurrentSecretDialogWindow()))
                platform::PostMessageA(box, platform::WM_CLOSE, 0, 0);
        });
        platform::StartTimer(watchdog, kWatchdogMs);
        Typist typist(caption, std::move(script));
        const auto result = call();
        platform::DestroyTimer(watchdog);
        const DialogSeen saw = typist.Finish();
        EXPECT_NE(saw.window, 0u) << "no dialog \"" << caption << "\" took the focus";
        if (seen) *seen = saw;
        return result;
    }

    // Runs the call; a dialog that shows on the way is cancelled at once. What the dialog said in its
    // line goes to *note; with no dialog, *dialogShowed is false.
    template <class Call>
    auto CancelledAtOnce(Call call, bool* dialogShowed, std::string* note = nullptr) {
        *dialogShowed = false;
        std::string said;
        const platform::TimerId watch = platform::CreateTimer([dialogShowed, &said] {
            if (const auto box = static_cast<platform::HWND>(platform::CurrentSecretDialogWindow())) {
                *dialogShowed = true;
                said = platform::CurrentSecretDialogNote();
                platform::PostMessageA(box, platform::WM_CLOSE, 0, 0);
            }
        });
        platform::StartTimer(watch, 10);
        const auto result = call();
        platform::DestroyTimer(watch);
        if (note) *note = said;
        return result;
    }

    // What the password file holds, "(none)" when there is none.
    std::string Stored() const { return Exists(PasswordFile()) ? ReadHost(PasswordFile()) : "(none)"; }

    // Each line a secret dialog shows about a refused try, as the user reads it, with what the
    // password file and the prefix held at that moment. A timer looks at the dialog whenever the
    // program waits for input; a typist waits for the n-th line with Seen(n) before it types on.
    class NoteWatch {
    public:
        struct Note {
            std::string text;
            std::string stored;
            std::set<std::pair<std::string, long long>> prefix;
        };
        // onNote runs on the program's thread as soon as a line is seen.
        explicit NoteWatch(const Password& test, std::function<void()> onNote = {})
            : test_(test), onNote_(std::move(onNote)), timer_(platform::CreateTimer([this] { Look(); })) {
            platform::StartTimer(timer_, 10);
        }
        ~NoteWatch() { platform::DestroyTimer(timer_); }
        NoteWatch(const NoteWatch&) = delete;
        NoteWatch& operator=(const NoteWatch&) = delete;

        Step Seen(std::size_t n) const { return Until([this, n] { return count_.load() >= n; }); }
        const std::vector<Note>& notes() const { return notes_; }
        std::vector<std::string> texts() const {
            std::vector<std::string> out;
            for (const Note& n : notes_) out.push_back(n.text);
            return out;
        }

    private:
        void Look() {
            const long window = platform::CurrentSecretDialogWindow();
            const std::string note = platform::CurrentSecretDialogNote();
            if (!note.empty() && (note != last_ || window != lastWindow_)) {
                notes_.push_back({note, test_.Stored(), Snapshot(test_.prefix())});
                if (onNote_) onNote_();
                ++count_;
            }
            last_ = note;
            lastWindow_ = window;
        }
        const Password& test_;
        std::function<void()> onNote_;
        std::vector<Note> notes_;
        std::string last_;
        long lastWindow_ = 0;
        std::atomic<std::size_t> count_{0};
        platform::TimerId timer_;
    };

    DWORD Change(std::vector<Step> keys, platform::HWND owner = 0, DialogSeen* seen = nullptr) {
        return Typed(platform::kChangePasswordCaption, std::move(keys),
                     [owner] { return platform::PwdChangePasswordA("SCRSAVE", owner, 0, 0); }, seen);
    }
    BOOL Verify(std::vector<Step> keys, platform::HWND owner = 0, DialogSeen* seen = nullptr) {
        return Typed(platform::kVerifyPasswordCaption, std::move(keys),
                     [owner] { return platform::VerifyScreenSavePwd(owner); }, seen);
    }

    void SetPassword(const std::u32string& password) {
        const bool set = std::filesystem::exists(PasswordFile());
        ASSERT_FALSE(set) << "SetPassword starts from no password";
        ASSERT_EQ(Change(ChangeKeys(std::nullopt, password, password)), 0u);
    }

    // For the files that cannot be trusted: a valid hash, moved beside the password file to "elsewhere"
    // for a link to point at.
    std::string HashElsewhere() {
        SetPassword(U"gizli");
        const std::string hash = ReadHost(PasswordFile());
        std::filesystem::rename(PasswordFile(), prefix() + "/elsewhere");
        return hash;
    }

    // Both dialogs say at once that the password cannot be checked, and nothing in the prefix changes.
    void ExpectLockedAndUntouched() {
        const basetest::PipeWatch pipeWatch(PasswordFile());
        const auto before = Snapshot(prefix());
        bool dialogShowed = false;
        std::string note;
        EXPECT_EQ(CancelledAtOnce([] { return platform::VerifyScreenSavePwd(0); }, &dialogShowed, &note),
                  platform::FALSE);
        EXPECT_TRUE(dialogShowed);
        EXPECT_EQ(note, kCannotCheck);
        EXPECT_EQ(CancelledAtOnce([] { return platform::PwdChangePasswordA("SCRSAVE", 0, 0, 0); }, &dialogShowed,
                                  &note),
                  platform::ERROR_INTERNAL_ERROR);
        EXPECT_TRUE(dialogShowed);
        EXPECT_EQ(note, kCannotCheck);
        EXPECT_EQ(Snapshot(prefix()), before);
        EXPECT_FALSE(pipeWatch.HadToUnblock()) << "reading the file waited for a writer";
    }
};

TEST_F(Password, ChangeStoresOnlyAYescryptHashInAPrivateFile) {
    const char* password = "Gizli-42!";
    SetPassword(U(password));

    const std::string content = ReadHost(PasswordFile());
    EXPECT_TRUE(content.starts_with("$y$")) << content;
    EXPECT_TRUE(content.ends_with("\n"));
    EXPECT_EQ(content.find(password), std::string::npos) << "the password itself is never stored";
    struct stat st;
    ASSERT_EQ(stat(PasswordFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(prefix().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(prefix())) names.push_back(e.path().filename());
    EXPECT_EQ(std::count(names.begin(), names.end(), "scrsave.pwd"), 1);
    for (const auto& n : names) EXPECT_FALSE(n.starts_with("scrsave.pwd.")) << "a temporary file was left: " << n;

    // The same password twice gives two different hashes: each has its own salt.
    std::filesystem::remove(PasswordFile());
    SetPassword(U(password));
    EXPECT_NE(ReadHost(PasswordFile()), content);
}

TEST_F(Password, VerifyAcceptsOnlyTheRightPassword) {
    SetPassword(U"Gizli-42!");
    const struct {
        const char* what;
        std::vector<Step> keys;
        BOOL result;
    } cases[] = {
        {"right", {Text(U"Gizli-42!"), kEnter}, platform::TRUE},
        {"wrong letter case", {Text(U"gizli-42!"), kEnter}, platform::FALSE},
        {"one character short", {Text(U"Gizli-42"), kEnter}, platform::FALSE},
        {"empty", {kEnter}, platform::FALSE},
        {"a typo taken back", {Text(U"Gizli-43"), kBackspace, Text(U"2!"), kEnter}, platform::TRUE},
        {"right, then Esc", {Text(U"Gizli-42!"), kEscape}, platform::FALSE},
        {"right, then a close request", {Text(U"Gizli-42!"), kCloseRequest}, platform::FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Verify(c.keys), c.result);
        EXPECT_EQ(platform::CurrentSecretDialogWindow(), 0) << "the dialog is gone";
    }
}

TEST_F(Password, ARefusedChangeKeepsTheDialogOpenSaysWhyAndStoresNothing) {
    SetPassword(U"eski");
    const std::string before = Stored();
    NoteWatch watch(*this);
    const std::vector<Step> keys = {
        // A wrong old password and two new ones that differ: the new ones are asked again first.
        Text(U"ESKI"), kTab, Text(U"yeni"), kTab, Text(U"yenı"), kEnter, watch.Seen(1),
        // The focus is on the new password, both new fields are empty again.
        Text(U"yeni"), kTab, Text(U"yeni"), kEnter, watch.Seen(2),
        // The focus is on the old password, which is empty again.
        Text(U"eski"), kEnter,
    };
    DialogSeen seen;
    EXPECT_EQ(Change(keys, 0, &seen), 0u);
    EXPECT_EQ(watch.texts(), (std::vector<std::string>{kMismatch, kWrongOld}));
    for (const auto& note : watch.notes()) {
        SCOPED_TRACE(note.text);
        EXPECT_EQ(note.stored, before) << "nothing is stored while the dialog says why it cannot be";
    }
    EXPECT_NE(Stored(), before);
    struct stat st;
    ASSERT_EQ(stat(PasswordFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Verify({Text(U"yeni"), kEnter}), platform::TRUE);
}

TEST_F(Password, CancellingAfterARefusalGivesItsErrorAndLeavesTheFileAsItWas) {
    SetPassword(U"eski");
    const std::string before = Stored();
    const struct {
        const char* what;
        std::vector<Step> keys;
        const char* note;   // the line the refusal showed; null: none
        DWORD result;
    } cases[] = {
        {"wrong old password", ChangeKeys(U"ESKI", U"yeni", U"yeni"), kWrongOld, platform::ERROR_WRONG_PASSWORD},
        {"confirmation differs", ChangeKeys(U"eski", U"yeni", U"yenı"), kMismatch, platform::ERROR_INVALID_PASSWORD},
        {"no old password, no new one", ChangeKeys(U"", U"", U""), kWrongOld, platform::ERROR_WRONG_PASSWORD},
        {"cancelled without a try", {Text(U"eski"), kTab, Text(U"yeni"), kTab, Text(U"yeni")}, nullptr,
         platform::ERROR_CANCELLED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NoteWatch watch(*this);
        std::vector<Step> keys = c.keys;
        if (c.note) keys.push_back(watch.Seen(1));
        keys.push_back(kEscape);
        EXPECT_EQ(Change(keys), c.result);
        EXPECT_EQ(watch.texts(), c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
        EXPECT_EQ(Stored(), before);
    }
}

// Files larger than this process may write: none at all. Writing one fails with EFBIG.
class NoFileWrites {
public:
    NoFileWrites() {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileWrites() { Lift(); }
    void Lift() {
        if (lifted_) return;
        lifted_ = true;
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
    bool lifted_ = false;
};

TEST_F(Password, APasswordThatCannotBeStoredIsSaidAndChangesNothingOnDisk) {
    SetPassword(U"eski");
    const std::string before = Stored();
    const auto prefixBefore = Snapshot(prefix());
    NoFileWrites noWrites;
    // Once the dialog has said why, the file can be written again, and OK once more stores it.
    NoteWatch watch(*this, [&noWrites] { noWrites.Lift(); });
    EXPECT_EQ(Change({Text(U"eski"), kTab, Text(U"yeni"), kTab, Text(U"yeni"), kEnter, watch.Seen(1), kEnter}), 0u);
    noWrites.Lift();
    ASSERT_EQ(watch.notes().size(), 1u);
    const auto& note = watch.notes().front();
    EXPECT_EQ(note.text, std::string(kNotStored) + std::strerror(EFBIG) + ".");
    EXPECT_EQ(note.stored, before);
    EXPECT_EQ(note.prefix, prefixBefore) << "nothing changed on disk, no temporary file was left";
    EXPECT_EQ(Verify({Text(U"yeni"), kEnter}), platform::TRUE) << "the second OK stored it";
}

// A hash as libcrypt makes it for the setting's method and cost.
std::string Hash(const char* password, const std::string& setting) {
    void* scratch = nullptr;
    int size = 0;
    const char* out = crypt_ra(password, setting.c_str(), &scratch, &size);
    std::string hash = out && out[0] != '*' ? out : "";
    std::free(scratch);
    return hash;
}

std::string YescryptSetting(unsigned long cost) {
    char* setting = crypt_gensalt_ra("$y$", cost, nullptr, 0);
    std::string text = setting ? setting : "";
    std::free(setting);
    return text;
}

TEST_F(Password, OnlyHashesOfTheProvidersOwnKindAreChecked) {
    const std::string fakeHash(43, 'A');  // where the real one would take too long to make
    const struct {
        const char* what;
        std::string stored;
        bool trusted;
    } cases[] = {
        {"yescrypt at the provider's cost", Hash("x", YescryptSetting(5)), true},
        {"yescrypt at a lower cost", Hash("x", YescryptSetting(1)), true},
        {"MD5-crypt of the right password", Hash("x", "$1$abcdefgh$"), false},
        {"bcrypt at cost 31", "$2b$31$" + std::string(53, 'a'), false},
        {"yescrypt at a higher cost", YescryptSetting(11) + "$" + fakeHash, false},
        {"yescrypt with a huge memory cost", "$y$jZT$abcdefghijklmnop$" + fakeHash, false},
        {"yescrypt with a cut-off hash", YescryptSetting(5), false},
        {"garbage", "$garbage$", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.stored.empty());
        WriteHost(PasswordFile(), c.stored + "\n");
        chmod(PasswordFile().c_str(), 0600);
        const std::uint64_t hashes = platform::PasswordHashCount();
        NoteWatch watch(*this);
        if (c.trusted) {
            EXPECT_EQ(Verify({Text(U"x"), kEnter}), platform::TRUE);
            EXPECT_EQ(platform::PasswordHashCount(), hashes + 1);
            EXPECT_TRUE(watch.texts().empty());
            continue;
        }
        // The dialog says so from the start, and the password typed into it is never hashed.
        EXPECT_EQ(Verify({watch.Seen(1), Text(U"x"), kEnter}), platform::FALSE);
        EXPECT_EQ(Change({watch.Seen(2), Text(U"x"), kTab, Text(U"y"), kTab, Text(U"y"), kEnter, kEscape}),
                  platform::ERROR_INTERNAL_ERROR);
        EXPECT_EQ(watch.texts(), (std::vector<std::string>{kCannotCheck, kCannotCheck}));
        EXPECT_EQ(platform::PasswordHashCount(), hashes) << "no hashing was started";
        EXPECT_EQ(Stored(), c.stored + "\n");
    }
}

TEST_F(Password, ChangeWithTurkishLettersThenRemoveThePassword) {
    SetPassword(U"eski");
    const std::u32string turkish = U"Şifre-ğüİı";
    ASSERT_EQ(Change(ChangeKeys(U"eski", turkish, turkish)), 0u);
    EXPECT_EQ(Verify({Text(turkish), kEnter}), platform::TRUE);
    EXPECT_EQ(Verify({Text(U"Sifre-guIi"), kEnter}), platform::FALSE);
    EXPECT_EQ(Verify({Text(turkish + U"ş"), kBackspace, kEnter}), platform::TRUE) << "Backspace takes a whole letter";

    // An empty new password removes the password: the file goes, and the check asks nothing.
    ASSERT_EQ(Change(ChangeKeys(turkish, U"", U"")), 0u);
    EXPECT_FALSE(Exists(PasswordFile()));
    bool dialogShowed = true;
    EXPECT_EQ(CancelledAtOnce([] { return platform::VerifyScreenSavePwd(0); }, &dialogShowed), platform::TRUE);
    EXPECT_FALSE(dialogShowed);
}

TEST_F(Password, DialogsBelongToTheirOwner) {
    testsupport::OtherClient host;
    const Window hostWindow = host.MakeWindow(100, 100, 400, 300);
    DialogSeen seen;
    ASSERT_EQ(Change(ChangeKeys(std::nullopt, U"a", U"a"), static_cast<platform::HWND>(hostWindow), &seen), 0u);
    EXPECT_EQ(seen.transientFor, hostWindow);
    EXPECT_EQ(Verify({Text(U"a"), kEnter}, static_cast<platform::HWND>(hostWindow), &seen), platform::TRUE);
    EXPECT_EQ(seen.transientFor, hostWindow);
}

TEST_F(Password, RequestsThatCannotBeServedShowNoDialog) {
    const struct {
        const char* what;
        const char* provider;
        platform::HWND owner;
        DWORD result;
    } cases[] = {
        {"another provider", "MSNP32", 0, platform::ERROR_BAD_PROVIDER},
        {"no provider", nullptr, 0, platform::ERROR_BAD_PROVIDER},
        {"an owner that is no window", "SCRSAVE", 77, platform::ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool dialogShowed = true;
        EXPECT_EQ(
            CancelledAtOnce([&] { return platform::PwdChangePasswordA(c.provider, c.owner, 0, 0); }, &dialogShowed),
            c.result);
        EXPECT_FALSE(dialogShowed);
        EXPECT_FALSE(Exists(PasswordFile()));
    }
}

TEST_F(Password, AFileThatCannotBeTrustedLocksSaysSoAndIsNeverOverwritten) {
    const std::string hash = HashElsewhere();
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"garbage", [&] { WriteHost(PasswordFile(), "not a hash\n"); }},
        {"empty", [&] { WriteHost(PasswordFile(), ""); }},
        {"a link to a hash", [&] { std::filesystem::create_symlink(prefix() + "/elsewhere", PasswordFile()); }},
        {"a folder", [&] { std::filesystem::create_directory(PasswordFile()); }},
        {"a hash others may write", [&] {
             WriteHost(PasswordFile(), hash);
             chmod(PasswordFile().c_str(), 0620);
         }},
        {"a pipe", [&] { mkfifo(PasswordFile().c_str(), 0600); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(PasswordFile());
        c.make();
        ExpectLockedAndUntouched();
    }
}

// Giving a file away takes the right to do so (root, as in CI); without it this case is skipped.
TEST_F(Password, AHashThatAnotherUserOwnsLocksToo) {
    WriteHost(PasswordFile(), HashElsewhere());
    chmod(PasswordFile().c_str(), 0600);
    const uid_t other = geteuid() + 1;
    if (chown(PasswordFile().c_str(), other, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "cannot give the password file to another user: " << std::strerror(errno);
    ExpectLockedAndUntouched();
}

// A change that a process did not finish (it was killed while it stored the hash) left its temporary
// file: the next change removes it, but not that of a change that still runs.
TEST_F(Password, TemporariesOfEndedChangesGoWithTheNextChange) {
    const std::string ended = prefix() + "/scrsave.pwd.new." + std::to_string(basetest::EndedProcess()) + ".0";
    const std::string running = prefix() + "/scrsave.pwd.new." + std::to_string(getppid()) + ".1";
    WriteHost(ended, "$y$left");
    WriteHost(running, "$y$being written");
    SetPassword(U"a");
    EXPECT_FALSE(Exists(ended));
    EXPECT_TRUE(Exists(running));
}

// A prefix that others may write into is not made private behind the user's back, and gets no file.
TEST_F(Password, APrefixOthersMayWriteIntoGetsNoFileAndKeepsItsMode) {
    chmod(prefix().c_str(), 0775);
    basetest::StderrCapture captured;
    NoteWatch watch(*this);
    EXPECT_EQ(Change({Text(U"a"), kTab, Text(U"a"), kEnter, watch.Seen(1), kEscape}), platform::ERROR_WRITE_FAULT);
    EXPECT_EQ(captured.Finish(), "tavirmo: not writing into " + prefix() + ": others may write into it\n");
    EXPECT_EQ(watch.texts(),
              std::vector<std::string>{std::string(kNotStored) + "the folder is not the user's own, or others may write into it."});
    EXPECT_TRUE(std::filesystem::is_empty(prefix()));
    struct stat st;
    ASSERT_EQ(stat(prefix().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0775u);
}

// Nor is a password removed from such a prefix: the file stays as it was.
TEST_F(Password, APrefixOthersMayWriteIntoKeepsItsPasswordFile) {
    SetPassword(U"a");
    const std::string hash = ReadHost(PasswordFile());
    chmod(prefix().c_str(), 0775);
    basetest::StderrCapture captured;
    NoteWatch watch(*this);
    std::vector<Step> keys = ChangeKeys(U"a", U"", U"");
    keys.insert(keys.end(), {watch.Seen(1), kEscape});
    EXPECT_EQ(Change(keys), platform::ERROR_WRITE_FAULT);
    captured.Finish();
    EXPECT_EQ(watch.texts(),
              std::vector<std::string>{std::string(kNotStored) + "the folder is not the user's own, or others may write into it."});
    EXPECT_EQ(ReadHost(PasswordFile()), hash);
}

// What a copy of the test that called VerifyPassword saw.
struct ViewerReport {
    bool loadedBefore = false;
    bool result = false;
    bool loadedAfter = false;
};

class VerifyPasswordCheck : public basetest::PrefixTest {};

TEST_F(VerifyPasswordCheck, LoadsTheViewerFirst) {
    ASSERT_FALSE(platform::DisplayOpen()) << "the copy needs a connection of its own";
    testsupport::Forked copy([](const testsupport::Channel& channel) {
        if (!platform::OpenDisplay()) _exit(2);
        platform::SetEndHandler([] { _exit(3); });   // the viewer's set-up failed
        ViewerReport report;
        report.loadedBefore = Form1().Loaded();
        report.result = EkranKoruYordam::VerifyPassword();   // no password is set: true at once
        report.loadedAfter = Form1().Loaded();
        channel.Send(report);
        _exit(0);
    });
    const std::optional<ViewerReport> report = copy.Receive<ViewerReport>();
    ASSERT_TRUE(report) << "the copy ended with status " << copy.Wait();
    EXPECT_FALSE(report->loadedBefore);
    EXPECT_TRUE(report->result);
    EXPECT_TRUE(report->loadedAfter);
}

// The program itself, as a host's screen-saver settings start it.
class PasswordMode : public Password {
protected:
    int RunProgram(Window hostWindow, std::vector<Step> keys, DialogSeen* seen) {
        std::vector<std::string> typed;
        for (const Step& step : keys)
            if (!step.text.empty()) typed.emplace_back(step.text.begin(), step.text.end());  // ASCII here
        Typist typist(platform::kChangePasswordCaption, std::move(keys));
        testsupport::Child program(testsupport::ProgramPath(), {"/A", std::to_string(hostWindow)},
                                   {{"TAVIRMO_PREFIX", prefix()}});
        const int status = program.Wait(20000ms);
        *seen = typist.Finish();
        const std::string err = program.Stderr();
        for (const std::string& secret : typed)
            EXPECT_EQ(err.find(secret), std::string::npos) << "a password was printed";
        return status;
    }
    testsupport::OtherClient host_;
};

TEST_F(PasswordMode, SetsThePasswordAndEndsWithNoWindowLeft) {
    const Window hostWindow = host_.MakeWindow(50, 50, 500, 400);
    DialogSeen seen;
    EXPECT_EQ(RunProgram(hostWindow, ChangeKeys(std::nullopt, U"Ekran-1", U"Ekran-1"), &seen), 0);
    EXPECT_NE(seen.window, 0u);
    EXPECT_EQ(seen.transientFor, hostWindow) << "the dialog belongs to the host's window";
    EXPECT_EQ(seen.iconWidth, 48) << "the program's icon";
    EXPECT_EQ(seen.iconHeight, 48);
    EXPECT_EQ(host_.FindByCaption(platform::kChangePasswordCaption), 0u);
    EXPECT_EQ(host_.FindByCaption(kCaption), 0u);
    EXPECT_TRUE(ReadHost(PasswordFile()).starts_with("$y$"));
    EXPECT_EQ(Verify({Text(U"Ekran-1"), kEnter}), platform::TRUE);
}

TEST_F(PasswordMode, AWrongOldPasswordThenCancelChangesNothing) {
    SetPassword(U"Ekran-1");
    const std::string before = ReadHost(PasswordFile());
    const Window hostWindow = host_.MakeWindow(50, 50, 500, 400);
    DialogSeen seen;
    std::vector<Step> keys = ChangeKeys(U"Ekran-2", U"x", U"x");
    keys.push_back(kEscape);
    EXPECT_EQ(RunProgram(hostWindow, keys, &seen), 0);
    EXPECT_NE(seen.window, 0u);
    EXPECT_EQ(ReadHost(PasswordFile()), before);
    EXPECT_EQ(host_.FindByCaption(platform::kChangePasswordCaption), 0u);
}

}  // namespace
}  // namespace passwordtest
