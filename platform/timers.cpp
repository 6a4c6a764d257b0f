#include "platform/timers.h"

#include <map>
#include <memory>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Clock::duration kTick = std::chrono::duration_cast<Clock::duration>(kSystemTick);
static_assert(kTick == kSystemTick, "the clock counts the tick exactly");

struct TimerRecord {
    // Shared, so a callback that destroys or restarts its own timer does not destroy itself.
    std::shared_ptr<std::function<void()>> callback;
    Clock::duration interval{0};
    Clock::time_point due{};  // it fires on the first tick at or after this
    unsigned starts = 0;      // a callback that restarts its own timer keeps the new start
    bool running = false;
    bool firing = false;
};

struct TimerState {
    std::map<TimerId, TimerRecord> timers;
    TimerId nextId = 1;
};

TimerState ts;

TimerRecord* Find(TimerId id) {
    auto it = ts.timers.find(id);
    return it == ts.timers.end() ? nullptr : &it->second;
}

bool Eligible(const TimerRecord& t) { return t.running && !t.firing; }

Clock::time_point FiresAt(const TimerRecord& t) { return SystemTickAtOrAfter(t.due); }

Clock::time_point SystemTickAtOrBefore(Clock::time_point t) {
    const Clock::duration since = t.time_since_epoch();
    auto ticks = since / kTick;
    if (since % kTick < Clock::duration::zero()) --ticks;
    return Clock::time_point(ticks * kTick);
}

// The first of due, due + interval, due + 2 x interval, ... whose tick is still to come after now. A due
// time's tick has passed exactly when it lies at or before the last tick boundary up to now.
Clock::time_point FirstDueAfter(Clock::time_point due, Clock::duration interval, Clock::time_point now) {
    const Clock::time_point lastTick = SystemTickAtOrBefore(now);
    if (due > lastTick) return due;
    return due + ((lastTick - due) / interval + 1) * interval;
}

}  // namespace

Clock::time_point SystemTickAtOrAfter(Clock::time_point t) {
    const Clock::time_point before = SystemTickAtOrBefore(t);
    return before == t ? t : before + kTick;
}

TimerId CreateTimer(std::function<void()> callback) {
    const TimerId id = ts.nextId++;
    ts.timers[id].callback = std::make_shared<std::function<void()>>(std::move(callback));
    return id;
}

void DestroyTimer(TimerId id) { ts.timers.erase(id); }

void StartTimer(TimerId id, unsigned intervalMs) {
    TimerRecord* t = Find(id);
    if (!t) return;
    ++t->starts;
    if (intervalMs == 0) {
        t->running = false;
        return;
    }
    t->interval = std::chrono::milliseconds(intervalMs);
    t->due = Clock::now() + t->interval;
    t->running = true;
}

void StopTimer(TimerId id) {
    if (TimerRecord* t = Find(id)) t->running = false;
}

bool TimerRunning(TimerId id) {
    const TimerRecord* t = Find(id);
    return t && t->running;
}

std::optional<std::chrono::milliseconds> TimeToNextTimer() {
    std::optional<Clock::time_point> next;
    for (auto& [id, t] : ts.timers)
        if (Eligible(t) && (!next || FiresAt(t) < *next)) next = FiresAt(t);
    if (!next) return std::nullopt;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
    return std::max(wait, std::chrono::milliseconds(0));
}

bool FireOneDueTimer() { return FireOneDueTimer(Clock::now()); }

bool FireOneDueTimer(Clock::time_point dueBy) {
    // The timer that has waited longest goes first.
    TimerId chosen = 0;
    Clock::time_point earliest{};
    for (auto& [id, t] : ts.timers) {
        if (Eligible(t) && FiresAt(t) <= dueBy && (chosen == 0 || t.due < earliest)) {
            chosen = id;
            earliest = t.due;
        }
    }
    if (chosen == 0) return false;
    TimerRecord& t = ts.timers[chosen];
    // One tick for all that have passed: the next is due on the timer's own pace, at the first due
    // time whose tick is still to come.
    t.due = FirstDueAfter(t.due + t.interval, t.interval, Clock::now());
    t.firing = true;
    struct FiringEnds {
        TimerId id;
        unsigned starts;
        ~FiringEnds() {
            TimerRecord* still = Find(id);
            if (!still) return;
            still->firing = false;
            // Ticks that passed while the callback ran are dropped, unless it started the timer anew.
            if (still->starts == starts) still->due = FirstDueAfter(still->due, still->interval, Clock::now());
        }
    } ends{chosen, t.starts};
    auto callback = t.callback;
    if (*callback) (*callback)();
    return true;
}

}  // namespace platform
