#include "platform/cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace platform {
namespace {

// The list is a fixed table, so that a signal handler can walk it without locks or allocation. A slot
// is taken and given back by compare-and-swap; the end of the program claims each listed slot once, so
// an owner that drops its name at that moment leaves the slot (and its folder) alone.
constexpr int kSlots = 32;
constexpr std::size_t kMaxPath = 512;
enum SlotState : int { kFree, kBusy, kListed, kClaimed };

struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    char path[kMaxPath] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

Slot slots[kSlots];

// Folders on the way to a listed name: opened only to be walked through, never through a link.
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// unlinkat on the slot's name (flags 0 for a file, AT_REMOVEDIR for a folder); 0 or the errno.
// Async-signal-safe.
int RemoveSlotName(const Slot& slot, int flags) {
    int folder = slot.folder;
    bool ownFolder = false;
    const char* name = slot.path;
    char part[NAME_MAX + 1];
    for (const char* slash = std::strchr(name, '/'); slash; name = slash + 1, slash = std::strchr(name, '/')) {
        const std::size_t length = static_cast<std::size_t>(slash - name);
        if (length == 0) continue;
        int next = -1;
        if (length <= NAME_MAX) {
            std::memcpy(part, name, length);
            part[length] = '\0';
            next = openat(folder, part, kWalkFlags);
        }
        const int err = next < 0 ? (length <= NAME_MAX ? errno : ENAMETOOLONG) : 0;
        if (ownFolder) close(folder);
        if (next < 0) return err;
        folder = next;
        ownFolder = true;
    }
    const int result = unlinkat(folder, name, flags) == 0 ? 0 : errno;
    if (ownFolder) close(folder);
    return result;
}

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kEndSignalCount = sizeof(kEndSignals) / sizeof(kEndSignals[0]);
volatile sig_atomic_t handled[kEndSignalCount];  // the signals whose handler is ours

void OnEndSignal(int signal) {
    // Any further signal now takes its default action, so it ends the program even during the removal.
    struct sigaction byDefault{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int i = 0; i < kEndSignalCount; ++i)
        if (handled[i]) sigaction(kEndSignals[i], &byDefault, nullptr);
    RemoveListedNames();
    // The parent learns that the signal ended the program. The signal is not blocked (SA_NODEFER).
    raise(signal);
    _exit(128 + signal);
}

}  // namespace

RemovedAtExit::RemovedAtExit(int folder, std::string_view relativePath) noexcept {
    if (folder < 0 || relativePath.empty() || relativePath.size() >= kMaxPath ||
        relativePath.find('\0') != std::string_view::npos) {
        return;
    }
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kBusy)) continue;
        slots[i].folder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
        if (slots[i].folder < 0) {
            slots[i].state.store(kFree);
            return;
        }
        std::memcpy(slots[i].path, relativePath.data(), relativePath.size());
        slots[i].path[relativePath.size()] = '\0';
        slots[i].state.store(kListed, std::memory_order_release);
        slot_ = i;
        return;
    }
}

RemovedAtExit::~RemovedAtExit() { Drop(); }

RemovedAtExit::RemovedAtExit(RemovedAtExit&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

RemovedAtExit& RemovedAtExit::operator=(RemovedAtExit&& other) noexcept {
    if (this != &other) {
        Drop();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void RemovedAtExit::Drop() noexcept {
    if (slot_ < 0) return;
    Slot& slot = slots[slot_];
    slot_ = -1;
    int expected = kListed;
    if (!slot.state.compare_exchange_strong(expected, kBusy)) return;  // the end of the program has it
    close(slot.folder);
    slot.folder = -1;
    slot.state.store(kFree, std::memory_order_release);
}

void RemoveListedNames() noexcept {
    bool folder[kSlots] = {};
    for (int i = 0; i < kSlots; ++i) {
        int expected = kListed;
        if (!slots[i].state.compare_exchange_strong(expected, kClaimed, std::memory_order_acquire)) continue;
        folder[i] = RemoveSlotName(slots[i], 0) == EISDIR;
    }
    // Folders after the files in them; the later listed (the deeper, as a rule) first.
    for (int i = kSlots - 1; i >= 0; --i)
        if (folder[i]) RemoveSlotName(slots[i], AT_REMOVEDIR);
}

void EndOnTerminationSignals() {
    for (int i = 0; i < kEndSignalCount; ++i) {
        struct sigaction before{};
        if (sigaction(kEndSignals[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        struct sigaction ours{};
        ours.sa_handler = OnEndSignal;
        sigemptyset(&ours.sa_mask);  // the other end signals stay deliverable during the removal
        ours.sa_flags = SA_NODEFER;
        handled[i] = 1;
        if (sigaction(kEndSignals[i], &ours, nullptr) != 0) handled[i] = 0;
    }
}

void RemoveLeftoverTemporaries(int folder, std::string_view stem) noexcept {
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(stem)) continue;
        const char* const end = name.data() + name.size();
        unsigned long pid = 0;
        const auto [afterPid, pidError] = std::from_chars(name.data() + stem.size(), end, pid);
        if (pidError != std::errc() || pid == 0 || pid > static_cast<unsigned long>(INT_MAX)) continue;
        if (afterPid == end || (*afterPid != '-' && *afterPid != '.')) continue;
        unsigned long number = 0;
        const auto [afterNumber, numberError] = std::from_chars(afterPid + 1, end, number);
        if (numberError != std::errc() || afterNumber != end) continue;
        // Only a process that is gone: kill fails with ESRCH (EPERM means it runs under another user).
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        unlinkat(folder, entry->d_name, 0);
    }
    closedir(dir);
}

}  // namespace platform
