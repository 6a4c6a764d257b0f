// The buffer behind a masked field: kept out of core dumps, locked in memory where the system allows
// it, and working the same where it does not.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "support/forked.h"

namespace {

using platform::SecretText;

// The flags the kernel keeps for the mapping that holds the address ("dd": not dumped, "lo": locked).
std::string MappingFlags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 && line.find(':') > line.find(' ')) {
            inside = at >= start && at < end;
        } else if (inside && line.starts_with("VmFlags:")) {
            return line.substr(8) + " ";
        }
    }
    return {};
}

bool HasFlag(const std::string& flags, const char* flag) {
    return flags.find(std::string(" ") + flag + " ") != std::string::npos;
}

// Whether this process may lock a page in memory: the kernel marks a probe page locked. (AddressSanitizer
// makes mlock do nothing, so there it may not.)
bool MayLock() {
    const long page = sysconf(_SC_PAGESIZE);
    void* probe = mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) return false;
    const bool locked = mlock(probe, static_cast<std::size_t>(page)) == 0 && HasFlag(MappingFlags(probe), "lo");
    munmap(probe, static_cast<std::size_t>(page));
    return locked;
}

// Types, takes back and compares, as the dialog does.
bool WorksAsText() {
    SecretText a, b;
    for (char32_t ch : std::u32string_view(U"Şifre-1x")) a.Append(ch);
    a.RemoveLast();
    for (char32_t ch : std::u32string_view(U"Şifre-1")) b.Append(ch);
    const bool same = a.SameAs(b) && a.Characters() == 7 && std::string(a.c_str()) == "Şifre-1";
    a.Wipe();
    return same && a.empty() && a.c_str()[0] == '\0' && !a.SameAs(b);
}

TEST(SecretText, ItsPageIsLeftOutOfCoreDumpsAndLockedWhereAllowed) {
    const bool mayLock = MayLock();
    SecretText text;
    const std::string flags = MappingFlags(text.c_str());
    ASSERT_FALSE(flags.empty()) << "no mapping holds the text";
    EXPECT_TRUE(HasFlag(flags, "dd")) << flags;
    EXPECT_EQ(HasFlag(flags, "lo"), mayLock) << flags;
    EXPECT_TRUE(WorksAsText());
}

// What a copy that may lock nothing saw.
struct Unlocked {
    bool mayLock = true;
    bool dumpFlag = false;
    bool lockFlag = true;
    bool works = false;
};

TEST(SecretText, WhereLockingIsRefusedItStillWorks) {
    testsupport::Forked copy([](const testsupport::Channel& channel) {
        // No locked memory at all, and no privilege that would pass over the limit.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_MEMLOCK, &none);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        syscall(SYS_capset, &header, data);
        Unlocked report;
        report.mayLock = MayLock();
        {
            SecretText text;
            const std::string flags = MappingFlags(text.c_str());
            report.dumpFlag = HasFlag(flags, "dd");
            report.lockFlag = HasFlag(flags, "lo");
        }
        report.works = WorksAsText();
        channel.Send(report);
    });
    const std::optional<Unlocked> report = copy.Receive<Unlocked>();
    ASSERT_TRUE(report) << "the copy ended with status " << copy.Wait();
    ASSERT_FALSE(report->mayLock) << "the copy could still lock memory";
    EXPECT_TRUE(report->dumpFlag);
    EXPECT_FALSE(report->lockFlag);
    EXPECT_TRUE(report->works);
}

}  // namespace
