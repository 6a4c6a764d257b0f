// Nothing left behind: names that must go when the program ends before it removes them itself, and
// temporary files of earlier runs that died.
#pragma once
#include <string_view>

namespace platform {

// Lists a name for removal at the end of the program: on SIGTERM, SIGINT or SIGHUP, on the loss of the X
// connection and on End. The name is a path relative to an open folder (the folder is kept open while
// the name is listed); no link is followed on the way to it. A name may be listed before the file
// exists, so that no moment leaves a file unlisted. Dropping the listing leaves the file as it is.
class RemovedAtExit {
public:
    RemovedAtExit() = default;
    // Lists nothing when the list is full or the path too long.
    RemovedAtExit(int folder, std::string_view relativePath) noexcept;
    ~RemovedAtExit();
    RemovedAtExit(RemovedAtExit&& other) noexcept;
    RemovedAtExit& operator=(RemovedAtExit&& other) noexcept;
    RemovedAtExit(const RemovedAtExit&) = delete;
    RemovedAtExit& operator=(const RemovedAtExit&) = delete;

    bool Listed() const { return slot_ >= 0; }

private:
    void Drop() noexcept;
    int slot_ = -1;
};

// Removes every listed name: files first, then folders, which go only when empty. Safe in a signal
// handler: it calls only openat, unlinkat and close, and allocates nothing.
void RemoveListedNames() noexcept;

// From now on SIGTERM, SIGINT and SIGHUP remove the listed names and then end the program by the same
// signal. A second signal during the removal ends it at once. A signal that the program was started
// with ignored (nohup) stays ignored.
void EndOnTerminationSignals();

// Removes the temporary files of processes that no longer run from the folder: names made of the stem,
// the process id, '-' or '.', and a number. Those of running processes are left alone.
void RemoveLeftoverTemporaries(int folder, std::string_view stem) noexcept;

}  // namespace platform
