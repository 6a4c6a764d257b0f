// Runs a piece of the program in a forked copy of the test process, so that it can open its own
// connection, show windows and end (End) without touching the test process. The copy reports plain
// structs back through a pipe.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <type_traits>

#include "support/xserver.h"

namespace testsupport {

class Channel {
public:
    explicit Channel(int fd) : fd_(fd) {}
    template <class T>
    void Send(const T& value) const {
        static_assert(std::is_trivially_copyable_v<T>);
        const char* bytes = reinterpret_cast<const char*>(&value);
        for (std::size_t done = 0; done < sizeof(T);) {
            const ssize_t n = write(fd_, bytes + done, sizeof(T) - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

private:
    int fd_;
};

class Forked {
public:
    // The copy runs body and then leaves with status 0; body may leave earlier with _exit.
    explicit Forked(const std::function<void(const Channel&)>& body) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            body(Channel(fds[1]));
            _exit(0);
        }
        close(fds[1]);
        fd_ = fds[0];
    }
    ~Forked() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    Forked(const Forked&) = delete;
    Forked& operator=(const Forked&) = delete;

    // The next report of the copy; nullopt when none comes in time or the copy ended without one.
    template <class T>
    std::optional<T> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        char* bytes = reinterpret_cast<char*>(&value);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (std::size_t done = 0; done < sizeof(T);) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            const ssize_t n = read(fd_, bytes + done, sizeof(T) - done);
            if (n <= 0) return std::nullopt;
            done += static_cast<std::size_t>(n);
        }
        return value;
    }

    pid_t Pid() const { return pid_; }

    // The copy's exit status; -1 when it is still running after the time-out.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        if (reaped_) return status_;
        WaitFor(
            [&] {
                int st;
                if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
                reaped_ = true;
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return true;
            },
            timeout);
        return reaped_ ? status_ : -1;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

}  // namespace testsupport
