// A fixture that points the layer's prefix at a fresh temporary folder for each test.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/expect_error.h"
#include "support/xserver.h"

namespace basetest {

// Sets an environment variable (or removes it for nullopt) and puts the old value back on destruction.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value) setenv(name_, value->c_str(), 1);
        else unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

// While it lives, a reader that hangs on the pipe at the path (waiting for a writer) is set free after a
// while, so a test fails instead of hanging.
class PipeWatch {
public:
    explicit PipeWatch(std::string path) : path_(std::move(path)), thread_([this] { Watch(); }) {}
    ~PipeWatch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool HadToUnblock() const { return unblocked_; }

private:
    void Watch() {
        std::unique_lock lock(mutex_);
        for (std::chrono::milliseconds wait = kPatience; !wake_.wait_for(lock, wait, [this] { return done_; });
             wait = kRetry) {
            struct stat st;
            if (lstat(path_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
            // Opening the writing end succeeds only while a reader waits on the other.
            const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                unblocked_ = true;
                close(fd);
            }
        }
    }
    static constexpr std::chrono::milliseconds kPatience{10000};
    static constexpr std::chrono::milliseconds kRetry{50};
    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> unblocked_{false};
    std::thread thread_;
};

// The id of a process that has ended.
inline pid_t EndedProcess() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// What the process writes to standard error while it lives.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = dup(2);
        char name[] = "/tmp/tavirmo-stderr-XXXXXX";
        const int fd = mkstemp(name);
        path_ = name;
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { Finish(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Puts standard error back and returns what was written.
    std::string Finish() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
            std::ifstream in(path_);
            text_.assign(std::istreambuf_iterator<char>(in), {});
            unlink(path_.c_str());
        }
        return text_;
    }

private:
    int saved_ = -1;
    std::string path_, text_;
};

class PrefixTest : public ::testing::Test {
protected:
    // The prefix lies one level below the temporary folder, so a path that escaped it would land
    // in root() where a test can look for it.
    std::string root() const { return temp_.path(); }
    std::string prefix() const { return temp_.path() + "/prefix"; }
    std::string driveC() const { return prefix() + "/drive_c"; }

    // Every path below the folder with its size (-1 for folders, pipes and the like): what "changes
    // nothing" compares.
    static std::set<std::pair<std::string, long long>> Snapshot(const std::string& folder) {
        std::set<std::pair<std::string, long long>> entries;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            entries.emplace(e.path().string(), e.is_regular_file() ? static_cast<long long>(e.file_size()) : -1LL);
        }
        return entries;
    }

    static void WriteHost(const std::string& path, const std::string& content) {
        std::ofstream out(path, std::ios::binary);
        out << content;
        ASSERT_TRUE(out.good()) << "cannot write " << path;
    }

    static std::string ReadHost(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

private:
    testsupport::TempDir temp_;
    ScopedEnv prefixEnv_{"TAVIRMO_PREFIX", temp_.path() + "/prefix"};
};

}  // namespace basetest
