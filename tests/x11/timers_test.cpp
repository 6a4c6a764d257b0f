// Timers at the pace of the system tick, on the real clock and the real message loop. A loaded machine
// can only make a timer late or drop its ticks, so the bounds here are on how often and how early a
// timer fires, never on how late.
#include "x11/layer_fixture.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace x11test {
namespace {

using Clock = std::chrono::steady_clock;
using platform::kSystemTick;
using platform::SystemTickAtOrAfter;

Clock::time_point At(std::chrono::nanoseconds sinceEpoch) { return Clock::time_point(sinceEpoch); }

TEST(SystemTick, BoundariesAreWholeSixtyFourthsOfASecondOfTheClock) {
    const std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds> cases[] = {
        {0ns, 0ns},
        {1ns, 15'625'000ns},
        {15'625'000ns, 15'625'000ns},
        {15'625'001ns, 31'250'000ns},
        {1s, 1s},  // 64 ticks
        {1s + 1ns, 1s + 15'625'000ns},
        {-1ns, 0ns},
        {-15'625'001ns, -15'625'000ns},
    };
    for (const auto& [t, tick] : cases) EXPECT_EQ(SystemTickAtOrAfter(At(t)), At(tick)) << t.count() << " ns";
    EXPECT_EQ(kSystemTick * 64, 1s);
}

// The most fires that any window of one second holds.
int MostInOneSecond(const std::vector<Clock::time_point>& fires) {
    int most = 0;
    for (std::size_t first = 0; first < fires.size(); ++first) {
        const auto end = std::lower_bound(fires.begin(), fires.end(), fires[first] + 1s);
        most = std::max(most, static_cast<int>(end - (fires.begin() + static_cast<std::ptrdiff_t>(first))));
    }
    return most;
}

TEST(Timers, FireOnTheSystemTickAtMostOncePerTickAndNeverEarly) {
    ASSERT_TRUE(platform::OpenDisplay());
    std::vector<Clock::time_point> fast, slow;
    const platform::TimerId oneMs = platform::CreateTimer([&] { fast.push_back(Clock::now()); });
    const platform::TimerId fourHundredMs = platform::CreateTimer([&] { slow.push_back(Clock::now()); });
    const Clock::time_point start = Clock::now();
    platform::StartTimer(oneMs, 1);
    platform::StartTimer(fourHundredMs, 400);
    platform::RunMessageLoop([&] { return Clock::now() - start < 3s; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    platform::DestroyTimer(oneMs);
    platform::DestroyTimer(fourHundredMs);

    ASSERT_FALSE(fast.empty());
    EXPECT_GE(fast.front(), SystemTickAtOrAfter(start + 1ms));
    for (std::size_t i = 1; i < fast.size(); ++i)
        ASSERT_LE(SystemTickAtOrAfter(fast[i - 1] + 1ns), fast[i]) << "two fires within one tick, at fire " << i;
    EXPECT_LE(MostInOneSecond(fast), 66);
    EXPECT_GE(static_cast<double>(fast.size()), 10 * seconds);

    // Due every 400 ms from the start, each on the first tick at or after its due time.
    EXPECT_LE(MostInOneSecond(slow), 3);
    ASSERT_FALSE(slow.empty());
    for (std::size_t i = 0; i < slow.size(); ++i)
        EXPECT_GE(slow[i], SystemTickAtOrAfter(start + 400ms * static_cast<int>(i + 1))) << "fire " << i;
}

// Each due time is one interval after the one before, whatever the callback took.
TEST(Timers, KeepTheirPaceFromTheDueTimeNotFromTheCallbacksEnd) {
    Clock::time_point callbackEnded{};
    int ticks = 0;
    const platform::TimerId timer = platform::CreateTimer([&] {
        ++ticks;
        std::this_thread::sleep_for(60ms);
        callbackEnded = Clock::now();
    });
    const Clock::time_point before = Clock::now();
    platform::StartTimer(timer, 400);
    const Clock::time_point after = Clock::now();
    std::this_thread::sleep_until(SystemTickAtOrAfter(after + 400ms) + 1ms);
    platform::DoEvents();
    ASSERT_EQ(ticks, 1);
    const Clock::time_point secondTick = SystemTickAtOrAfter(after + 800ms);
    // Counted from the callback's end, the second tick could come no sooner than 860 ms after the start.
    if (before + 400ms + 60ms + 400ms <= secondTick + 1ms || callbackEnded >= SystemTickAtOrAfter(before + 800ms)) {
        platform::DestroyTimer(timer);
        GTEST_SKIP() << "the machine was too busy to tell the two paces apart";
    }
    std::this_thread::sleep_until(secondTick + 1ms);
    platform::DoEvents();
    platform::DestroyTimer(timer);
    EXPECT_EQ(ticks, 2);
}

// A callback that runs for many ticks is followed by no burst: the ticks it missed are dropped, and the
// next fire waits for a tick after it ended.
TEST(Timers, TicksMissedWhileTheCallbackRanAreDropped) {
    ASSERT_TRUE(platform::OpenDisplay());
    std::vector<Clock::time_point> fires;
    Clock::time_point longOneEnded{};
    const platform::TimerId timer = platform::CreateTimer([&] {
        fires.push_back(Clock::now());
        if (fires.size() == 2) {
            std::this_thread::sleep_for(100ms);  // about six ticks
            longOneEnded = Clock::now();
        }
    });
    platform::StartTimer(timer, 1);
    const bool done = PumpUntil([&] { return fires.size() >= 5; }, 10s);
    platform::DestroyTimer(timer);
    ASSERT_TRUE(done);
    EXPECT_GE(fires[2], SystemTickAtOrAfter(longOneEnded + 1ns));
    EXPECT_GE(fires[3], SystemTickAtOrAfter(fires[2] + 1ns));
}

}  // namespace
}  // namespace x11test
