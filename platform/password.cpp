#include "platform/password.h"

#include <crypt.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/secret_text.h"
#include "platform/windows.h"

namespace platform {
namespace {

constexpr const char* kProvider = "SCRSAVE";
constexpr const char* kFileName = "scrsave.pwd";
constexpr std::string_view kHashMethod = "$y$";    // yescrypt
constexpr unsigned long kHashCost = 5;              // libcrypt's default for yescrypt
constexpr std::string_view kHashAlphabet = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr mode_t kFileMode = 0600;
constexpr mode_t kWritableByOthers = 0022;

constexpr const char* kChangePrompt = "Change the screen saver password.";
constexpr const char* kVerifyPrompt = "Type the screen saver password.";
constexpr const char* kOldLabel = "Old password:";
constexpr const char* kNewLabel = "New password:";
constexpr const char* kConfirmLabel = "Confirm new password:";
constexpr const char* kPasswordLabel = "Password:";

// The line the dialog shows when a change cannot be made.
constexpr const char* kCannotCheckNote = "The stored password cannot be checked.";
constexpr const char* kWrongOldNote = "The old password is wrong.";
constexpr const char* kMismatchNote = "The new password and its confirmation differ.";
constexpr const char* kNotStoredNote = "The password could not be stored: ";
constexpr const char* kNotPrivateReason = "the folder is not the user's own, or others may write into it";
constexpr const char* kNoHashReason = "no hash could be made";

std::uint64_t hashesStarted = 0;

std::string PasswordFile() { return PrefixFolder() + "/" + kFileName; }

// What the password file holds: no password, a hash, or something that cannot be trusted.
struct StoredHash {
    enum class State { None, Hash, Unreadable } state = State::None;
    std::string hash;
};

// The cost parameters of a yescrypt setting: what stands between "$y$" and the next "$".
std::string_view CostOf(std::string_view setting) {
    if (!setting.starts_with(kHashMethod)) return {};
    setting.remove_prefix(kHashMethod.size());
    return setting.substr(0, setting.find('$'));
}

// The cost parameters this provider writes at its cost and at every lower one.
const std::vector<std::string>& OwnCosts() {
    static const std::vector<std::string> costs = [] {
        std::vector<std::string> all;
        for (unsigned long cost = 1; cost <= kHashCost; ++cost) {
            char* setting = crypt_gensalt_ra(kHashMethod.data(), cost, nullptr, 0);
            if (setting) all.emplace_back(CostOf(setting));
            std::free(setting);
        }
        return all;
    }();
    return costs;
}

// Only a hash of the kind this provider writes is checked: yescrypt, at no higher cost than its own,
// then the salt and the hash. Another method may be too weak to trust, and a higher cost could make
// the check run for hours or take gigabytes; neither is handed to libcrypt.
bool OwnKindOfHash(std::string_view hash) {
    const std::string_view cost = CostOf(hash);
    const auto& own = OwnCosts();
    if (cost.empty() || std::find(own.begin(), own.end(), cost) == own.end()) return false;
    const std::string_view saltAndHash = hash.substr(kHashMethod.size() + cost.size() + 1);
    const std::size_t separator = saltAndHash.find('$');
    if (separator == 0 || separator == std::string_view::npos || separator + 1 == saltAndHash.size()) return false;
    const auto inAlphabet = [](std::string_view part) {
        return part.find_first_not_of(kHashAlphabet) == std::string_view::npos;
    };
    return inAlphabet(saltAndHash.substr(0, separator)) && inAlphabet(saltAndHash.substr(separator + 1));
}

// A hash that someone else could have written proves nothing: the file must be the user's own and
// closed to writing by anyone else.
bool Trusted(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & kWritableByOthers) == 0;
}

StoredHash ReadStoredHash() {
    StoredHash stored;
    struct stat st;
    const UniqueFd fd = OpenForReading(AT_FDCWD, PasswordFile().c_str(), O_NOFOLLOW, st);
    if (!fd) {
        stored.state = errno == ENOENT ? StoredHash::State::None : StoredHash::State::Unreadable;
        return stored;
    }
    stored.state = StoredHash::State::Unreadable;
    std::vector<std::uint8_t> bytes;
    // Empty, or longer than any hash: not a hash.
    if (!Trusted(st) || ReadAll(fd.Get(), bytes, CRYPT_OUTPUT_SIZE) != 0 || bytes.empty()) return stored;
    std::string text(bytes.begin(), bytes.end());
    if (text.ends_with('\n')) text.pop_back();
    if (!OwnKindOfHash(text)) return stored;
    stored.state = StoredHash::State::Hash;
    stored.hash = std::move(text);
    return stored;
}

// Equal texts, in time that does not depend on where they differ.
bool SameInConstantTime(const char* a, const std::string& b) {
    const std::size_t lengthA = std::strlen(a);
    unsigned char difference = lengthA == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const char fromA = i < lengthA ? a[i] : '\0';
        difference |= static_cast<unsigned char>(fromA ^ b[i]);
    }
    return difference == 0;
}

// libcrypt's working memory may hold what it derived from the password: wiped before it goes.
struct CryptScratch {
    void* data = nullptr;
    int size = 0;
    ~CryptScratch() {
        if (data) explicit_bzero(data, static_cast<std::size_t>(size));
        std::free(data);
    }
};

bool Matches(const SecretText& password, const std::string& hash) {
    ++hashesStarted;
    CryptScratch scratch;
    const char* out = crypt_ra(password.c_str(), hash.c_str(), &scratch.data, &scratch.size);
    return out && out[0] == '$' && SameInConstantTime(out, hash);
}

std::optional<std::string> NewHash(const SecretText& password) {
    char* setting = crypt_gensalt_ra(kHashMethod.data(), kHashCost, nullptr, 0);
    if (!setting) return std::nullopt;
    ++hashesStarted;
    CryptScratch scratch;
    const char* out = crypt_ra(password.c_str(), setting, &scratch.data, &scratch.size);
    std::free(setting);
    if (!out || !std::string_view(out).starts_with(kHashMethod)) return std::nullopt;
    return std::string(out);
}

// How writing the password file went: done, or why not, in words for the dialog.
struct Written {
    bool done = true;
    std::string reason;
};
Written Failed(std::string reason) { return {false, std::move(reason)}; }
Written Failed(int error) { return Failed(std::strerror(error)); }

// Writes the hash to a new file that no one else can open, then puts it in place in one step, so the
// password file is always either the old one or the whole new one.
Written StoreHash(const std::string& hash) {
    // The prefix must be the user's own and closed to writing by anyone else; it is never chmod'ed.
    const UniqueFd prefix = OpenPrivatePrefix();
    if (!prefix) return Failed(kNotPrivateReason);
    const std::string text = hash + "\n";
    const std::string stem = std::string(kFileName) + ".new.";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const Replacement how{.tempStem = stem, .mode = kFileMode, .exactMode = true, .durable = true};
    if (const int error = ReplaceFile(prefix.Get(), kFileName, how, OnePiece(bytes)))
        return Failed(error);
    return {};
}

// Removing is writing into the folder too: a prefix that is not the user's own is left alone.
Written RemoveHash() {
    const UniqueFd prefix = OpenPrivatePrefix();
    if (!prefix) return Failed(kNotPrivateReason);
    if (unlinkat(prefix.Get(), kFileName, 0) != 0 && errno != ENOENT) return Failed(errno);
    SyncFolder(prefix.Get());
    return {};
}

}  // namespace

DWORD PwdChangePasswordA(const char* provider, HWND owner, DWORD reserved1, DWORD reserved2) {
    (void)reserved1;
    (void)reserved2;
    if (!provider || strcasecmp(provider, kProvider) != 0) return ERROR_BAD_PROVIDER;
    if (owner != 0 && !IsOwnWindow(owner) && !IsWindow(owner)) return ERROR_INVALID_WINDOW_HANDLE;
    const StoredHash before = ReadStoredHash();

    SecretText oldPassword, newPassword, confirmation;
    const SecretField withOld[] = {
        {kOldLabel, &oldPassword}, {kNewLabel, &newPassword}, {kConfirmLabel, &confirmation}};
    const bool askOld = before.state != StoredHash::State::None;
    const std::span<const SecretField> fields =
        askOld ? std::span<const SecretField>(withOld) : std::span<const SecretField>(withOld).subspan(1);
    const std::size_t oldField = 0, newField = askOld ? 1 : 0;

    // Each OK tries the change; a refusal keeps the dialog open and leaves the file as it was. The code
    // of the last refusal is what a cancel afterwards returns.
    DWORD refused = 0;
    const auto refuse = [&refused](DWORD code, std::string note, std::size_t focus) {
        refused = code;
        return std::optional<SecretRefusal>(SecretRefusal{std::move(note), focus});
    };
    const SecretCheck tryChange = [&]() -> std::optional<SecretRefusal> {
        // Checked against the file as it is now: another program may have set a password meanwhile.
        const StoredHash now = ReadStoredHash();
        if (now.state == StoredHash::State::Unreadable)  // never overwrite it blind
            return refuse(ERROR_INTERNAL_ERROR, kCannotCheckNote, oldField);
        if (!newPassword.SameAs(confirmation)) {
            newPassword.Wipe();
            confirmation.Wipe();
            return refuse(ERROR_INVALID_PASSWORD, kMismatchNote, newField);
        }
        if (now.state == StoredHash::State::Hash && !(askOld && Matches(oldPassword, now.hash))) {
            oldPassword.Wipe();
            return refuse(ERROR_WRONG_PASSWORD, kWrongOldNote, oldField);
        }
        if (newPassword.empty()) {
            const Written removed = RemoveHash();
            if (!removed.done) return refuse(ERROR_WRITE_FAULT, kNotStoredNote + removed.reason + ".", newField);
            return std::nullopt;
        }
        const std::optional<std::string> hash = NewHash(newPassword);
        if (!hash) return refuse(ERROR_INTERNAL_ERROR, std::string(kNotStoredNote) + kNoHashReason + ".", newField);
        const Written stored = StoreHash(*hash);
        if (!stored.done) return refuse(ERROR_WRITE_FAULT, kNotStoredNote + stored.reason + ".", newField);
        return std::nullopt;
    };

    std::string note;
    if (before.state == StoredHash::State::Unreadable) {
        refused = ERROR_INTERNAL_ERROR;
        note = kCannotCheckNote;
    }
    if (!AskSecrets(kChangePasswordCaption, kChangePrompt, fields, owner, tryChange, note))
        return refused != 0 ? refused : ERROR_CANCELLED;
    return 0;
}

BOOL VerifyScreenSavePwd(HWND owner) {
    const StoredHash stored = ReadStoredHash();
    if (stored.state == StoredHash::State::None) return TRUE;
    SecretText password;
    const SecretField fields[] = {{kPasswordLabel, &password}};
    if (stored.state == StoredHash::State::Unreadable) {  // fail closed, and say why
        AskSecrets(kVerifyPasswordCaption, kVerifyPrompt, fields, owner, {}, kCannotCheckNote);
        return FALSE;
    }
    if (!AskSecrets(kVerifyPasswordCaption, kVerifyPrompt, fields, owner)) return FALSE;
    return Matches(password, stored.hash) ? TRUE : FALSE;
}

std::uint64_t PasswordHashCount() { return hashesStarted; }

}  // namespace platform
