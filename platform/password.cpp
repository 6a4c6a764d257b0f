#include "platform/password.h"

#include <crypt.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/windows.h"

namespace platform {
namespace {

constexpr const char* kProvider = "SCRSAVE";
constexpr const char* kFileName = "scrsave.pwd";
constexpr const char* kHashMethod = "$y$";          // yescrypt
constexpr unsigned long kDefaultCost = 0;           // libcrypt's own choice for the method
constexpr mode_t kFileMode = 0600;
constexpr mode_t kPrefixMode = 0700;
constexpr mode_t kOpenToOthers = 0077;
constexpr mode_t kWritableByOthers = 0022;
constexpr int kTempNameAttempts = 16;

constexpr const char* kChangePrompt = "Change the screen saver password.";
constexpr const char* kVerifyPrompt = "Type the screen saver password.";
constexpr const char* kOldLabel = "Old password:";
constexpr const char* kNewLabel = "New password:";
constexpr const char* kConfirmLabel = "Confirm new password:";
constexpr const char* kPasswordLabel = "Password:";

std::string PasswordFile() { return PrefixFolder() + "/" + kFileName; }

// What the password file holds: no password, a hash, or something that cannot be trusted.
struct StoredHash {
    enum class State { None, Hash, Unreadable } state = State::None;
    std::string hash;
};

// A hash that someone else could have written proves nothing: the file must be the user's own and
// closed to writing by anyone else.
bool Trusted(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & kWritableByOthers) == 0;
}

StoredHash ReadStoredHash() {
    StoredHash stored;
    // Not blocking: a pipe in the file's place must not hang the check.
    const int fd = open(PasswordFile().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        stored.state = errno == ENOENT ? StoredHash::State::None : StoredHash::State::Unreadable;
        return stored;
    }
    stored.state = StoredHash::State::Unreadable;
    struct stat st;
    char buffer[CRYPT_OUTPUT_SIZE + 1];
    ssize_t n = 0;
    if (fstat(fd, &st) == 0 && Trusted(st)) n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n <= 0 || static_cast<std::size_t>(n) > CRYPT_OUTPUT_SIZE) return stored;  // empty, or too long
    std::string text(buffer, static_cast<std::size_t>(n));
    if (text.ends_with('\n')) text.pop_back();
    const bool wellFormed = text.starts_with('$') && text.find_first_of(std::string("\n\0", 2)) == std::string::npos;
    if (!wellFormed) return stored;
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
    CryptScratch scratch;
    const char* out = crypt_ra(password.c_str(), hash.c_str(), &scratch.data, &scratch.size);
    return out && out[0] == '$' && SameInConstantTime(out, hash);
}

std::optional<std::string> NewHash(const SecretText& password) {
    char* setting = crypt_gensalt_ra(kHashMethod, kDefaultCost, nullptr, 0);
    if (!setting) return std::nullopt;
    CryptScratch scratch;
    const char* out = crypt_ra(password.c_str(), setting, &scratch.data, &scratch.size);
    std::free(setting);
    if (!out || !std::string_view(out).starts_with(kHashMethod)) return std::nullopt;
    return std::string(out);
}

// The prefix must be ours and closed to everyone else before a password file goes into it.
bool MakePrefixPrivate(const std::string& folder) {
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    return (st.st_mode & kOpenToOthers) == 0 || chmod(folder.c_str(), kPrefixMode) == 0;
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the hash to a new file that no one else can open, then puts it in place in one step, so the
// password file is always either the old one or the whole new one.
DWORD StoreHash(const std::string& hash) {
    const std::string folder = PrefixFolder();
    if (!MakePrefixPrivate(folder)) return ERROR_WRITE_FAULT;
    const std::string target = folder + "/" + kFileName;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
        temp = target + ".new." + std::to_string(getpid()) + "." + std::to_string(attempt);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return ERROR_WRITE_FAULT;
    const bool written = fchmod(fd, kFileMode) == 0 && WriteAll(fd, hash + "\n") && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return ERROR_WRITE_FAULT;
    }
    SyncFolder(folder);
    return 0;
}

DWORD RemoveHash() {
    const std::string folder = PrefixFolder();
    if (unlink((folder + "/" + kFileName).c_str()) != 0 && errno != ENOENT) return ERROR_WRITE_FAULT;
    SyncFolder(folder);
    return 0;
}

}  // namespace

DWORD PwdChangePasswordA(const char* provider, HWND owner, DWORD reserved1, DWORD reserved2) {
    (void)reserved1;
    (void)reserved2;
    if (!provider || strcasecmp(provider, kProvider) != 0) return ERROR_BAD_PROVIDER;
    if (owner != 0 && !IsOwnWindow(owner) && !IsWindow(owner)) return ERROR_INVALID_WINDOW_HANDLE;
    const StoredHash before = ReadStoredHash();
    if (before.state == StoredHash::State::Unreadable) return ERROR_INTERNAL_ERROR;  // never overwrite it blind

    SecretText oldPassword, newPassword, confirmation;
    const SecretField withOld[] = {
        {kOldLabel, &oldPassword}, {kNewLabel, &newPassword}, {kConfirmLabel, &confirmation}};
    const std::span<const SecretField> fields =
        before.state == StoredHash::State::Hash ? std::span<const SecretField>(withOld)
                                                : std::span<const SecretField>(withOld).subspan(1);
    if (!AskSecrets(kChangePasswordCaption, kChangePrompt, fields, owner)) return ERROR_CANCELLED;

    // Checked against the file as it is now: another program may have set a password meanwhile.
    const StoredHash now = ReadStoredHash();
    if (now.state == StoredHash::State::Unreadable) return ERROR_INTERNAL_ERROR;
    if (now.state == StoredHash::State::Hash) {
        const bool right = before.state == StoredHash::State::Hash && Matches(oldPassword, now.hash);
        oldPassword.Wipe();
        if (!right) return ERROR_WRONG_PASSWORD;
    }
    const bool confirmed = newPassword.SameAs(confirmation);
    confirmation.Wipe();
    if (!confirmed) return ERROR_INVALID_PASSWORD;
    if (newPassword.empty()) return RemoveHash();
    const std::optional<std::string> hash = NewHash(newPassword);
    newPassword.Wipe();
    if (!hash) return ERROR_INTERNAL_ERROR;
    return StoreHash(*hash);
}

BOOL VerifyScreenSavePwd(HWND owner) {
    const StoredHash stored = ReadStoredHash();
    if (stored.state == StoredHash::State::None) return TRUE;
    if (stored.state == StoredHash::State::Unreadable) return FALSE;  // fail closed
    SecretText password;
    const SecretField fields[] = {{kPasswordLabel, &password}};
    if (!AskSecrets(kVerifyPasswordCaption, kVerifyPrompt, fields, owner)) return FALSE;
    return Matches(password, stored.hash) ? TRUE : FALSE;
}

}  // namespace platform
