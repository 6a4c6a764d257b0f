#include "platform/timers.h"

#include <map>
#include <memory>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct TimerRecord {
    // Shared, so a callback that destroys or restarts its own timer does not destroy itself.
    std::shared_ptr<std::function<void()>> callback;
    std::chrono::milliseconds interval{0};
    Clock::time_point due{};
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

}  // namespace

TimerId CreateTimer(std::function<void()> callback) {
    const TimerId id = ts.nextId++;
    ts.timers[id].callback = std::make_shared<std::function<void()>>(std::move(callback));
    return id;
}

void DestroyTimer(TimerId id) { ts.timers.erase(id); }

void StartTimer(TimerId id, unsigned intervalMs) {
    TimerRecord* t = Find(id);
    if (!t) return;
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
        if (Eligible(t) && (!next || t.due < *next)) next = t.due;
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
        if (Eligible(t) && t.due <= dueBy && (chosen == 0 || t.due < earliest)) {
            chosen = id;
            earliest = t.due;
        }
    }
    if (chosen == 0) return false;
    TimerRecord& t = ts.timers[chosen];
    // One tick however far behind; the next interval counts from now.
    t.due = Clock::now() + t.interval;
    t.firing = true;
    struct FiringEnds {
        TimerId id;
        ~FiringEnds() {
            if (TimerRecord* still = Find(id)) still->firing = false;
        }
    } ends{chosen};
    auto callback = t.callback;
    if (*callback) (*callback)();
    return true;
}

}  // namespace platform
