// The screen-saver password: changed and checked through the real dialogs, typed into by another client
// through XTest; what the password file holds; the failures that must leave it as it was; the "/A" mode
// of the program with a host window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/password.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "shell/EkranKoruYordam.h"
#include "viewer/Form1.h"
// Last: Xlib's macros (None among them) clash with names in the headers above.
#include "base/prefix_fixture.h"
#include "password/typist.h"
#include "support/forked.h"
#include "support/xserver.h"
#include "platform/display.h"

namespace passwordtest {
namespace {

using namespace std::chrono_literals;
using platform::BOOL;
using platform::DWORD;

constexpr const char* kCaption = "Tavirmo Ekran Koruyucusu";
constexpr unsigned kWatchdogMs = 20000;  // a dialog still showing after this is cancelled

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

    // Runs the call and tells whether a dialog showed on the way (it is cancelled at once).
    template <class Call>
    auto WithoutDialog(Call call, bool* dialogShowed) {
        *dialogShowed = false;
        const platform::TimerId watch = platform::CreateTimer([dialogShowed] {
            if (const auto box = static_cast<platform::HWND>(platform::CurrentSecretDialogWindow())) {
                *dialogShowed = true;
                platform::PostMessageA(box, platform::WM_CLOSE, 0, 0);
            }
        });
        platform::StartTimer(watch, 10);
        const auto result = call();
        platform::DestroyTimer(watch);
        return result;
    }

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

TEST_F(Password, FailedChangesLeaveTheFileAsItWas) {
    SetPassword(U"eski");
    const std::string before = ReadHost(PasswordFile());
    const struct {
        const char* what;
        std::vector<Step> keys;
        DWORD result;
    } cases[] = {
        {"wrong old password", ChangeKeys(U"ESKI", U"yeni", U"yeni"), platform::ERROR_WRONG_PASSWORD},
        {"confirmation differs", ChangeKeys(U"eski", U"yeni", U"yenı"), platform::ERROR_INVALID_PASSWORD},
        {"cancelled", {Text(U"eski"), kTab, Text(U"yeni"), kTab, Text(U"yeni"), kEscape}, platform::ERROR_CANCELLED},
        {"no old password, no new one", ChangeKeys(U"", U"", U""), platform::ERROR_WRONG_PASSWORD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Change(c.keys), c.result);
        EXPECT_EQ(ReadHost(PasswordFile()), before);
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
    EXPECT_EQ(WithoutDialog([] { return platform::VerifyScreenSavePwd(0); }, &dialogShowed), platform::TRUE);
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
        EXPECT_EQ(WithoutDialog([&] { return platform::PwdChangePasswordA(c.provider, c.owner, 0, 0); }, &dialogShowed),
                  c.result);
        EXPECT_FALSE(dialogShowed);
        EXPECT_FALSE(Exists(PasswordFile()));
    }
}

TEST_F(Password, AFileThatCannotBeTrustedLocksAndIsNeverOverwritten) {
    // A valid hash to point a link at.
    SetPassword(U"gizli");
    const std::string hash = ReadHost(PasswordFile());
    std::filesystem::rename(PasswordFile(), prefix() + "/elsewhere");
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
        const basetest::PipeWatch pipeWatch(PasswordFile());
        const auto before = Snapshot(prefix());
        bool dialogShowed = true;
        EXPECT_EQ(WithoutDialog([] { return platform::VerifyScreenSavePwd(0); }, &dialogShowed), platform::FALSE);
        EXPECT_FALSE(dialogShowed);
        EXPECT_EQ(WithoutDialog([] { return platform::PwdChangePasswordA("SCRSAVE", 0, 0, 0); }, &dialogShowed),
                  platform::ERROR_INTERNAL_ERROR);
        EXPECT_FALSE(dialogShowed);
        EXPECT_EQ(Snapshot(prefix()), before);
        EXPECT_FALSE(pipeWatch.HadToUnblock()) << "reading the file waited for a writer";
    }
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
    EXPECT_EQ(host_.FindByCaption(platform::kChangePasswordCaption), 0u);
    EXPECT_EQ(host_.FindByCaption(kCaption), 0u);
    EXPECT_TRUE(ReadHost(PasswordFile()).starts_with("$y$"));
    EXPECT_EQ(Verify({Text(U"Ekran-1"), kEnter}), platform::TRUE);
}

TEST_F(PasswordMode, AWrongOldPasswordChangesNothing) {
    SetPassword(U"Ekran-1");
    const std::string before = ReadHost(PasswordFile());
    const Window hostWindow = host_.MakeWindow(50, 50, 500, 400);
    DialogSeen seen;
    EXPECT_EQ(RunProgram(hostWindow, ChangeKeys(U"Ekran-2", U"x", U"x"), &seen), 0);
    EXPECT_NE(seen.window, 0u);
    EXPECT_EQ(ReadHost(PasswordFile()), before);
    EXPECT_EQ(host_.FindByCaption(platform::kChangePasswordCaption), 0u);
}

}  // namespace
}  // namespace passwordtest
