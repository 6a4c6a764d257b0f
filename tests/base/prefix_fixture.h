// A fixture that points the layer's prefix at a fresh temporary folder for each test.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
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

class PrefixTest : public ::testing::Test {
protected:
    // The prefix lies one level below the temporary folder, so a path that escaped it would land
    // in root() where a test can look for it.
    std::string root() const { return temp_.path(); }
    std::string prefix() const { return temp_.path() + "/prefix"; }
    std::string driveC() const { return prefix() + "/drive_c"; }

    // Every path below the folder with its size (-1 for folders): what "changes nothing" compares.
    static std::set<std::pair<std::string, long long>> Snapshot(const std::string& folder) {
        std::set<std::pair<std::string, long long>> entries;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            entries.emplace(e.path().string(), e.is_directory() ? -1LL : static_cast<long long>(e.file_size()));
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
