// Timers that tick from the message loop, at the pace of the system tick.
#pragma once
#include <chrono>
#include <functional>
#include <optional>

namespace platform {

using TimerId = int;

// Timers fire on the boundaries of the system tick, 64 a second as on Windows, counted from the clock's
// epoch: an interval shorter than a tick fires once per tick, a longer one on the first tick at or after
// each time it is due. A timer keeps its pace against the clock (each due time is one interval after the
// last one), and ticks that passed while the loop was busy, its own callback included, are dropped.
inline constexpr std::chrono::nanoseconds kSystemTick{15'625'000};  // 1/64 s

// The first tick boundary at or after t.
std::chrono::steady_clock::time_point SystemTickAtOrAfter(std::chrono::steady_clock::time_point t);

// Creates a stopped timer; its callback runs on the message loop.
TimerId CreateTimer(std::function<void()> callback);
void DestroyTimer(TimerId id);
// Starts (or restarts) the timer with the interval in milliseconds, first due one interval from now;
// interval 0 stops it.
void StartTimer(TimerId id, unsigned intervalMs);
void StopTimer(TimerId id);
bool TimerRunning(TimerId id);

// For the message loop: how long until the next timer fires (nullopt: none runs), and firing one timer
// whose tick has come (true if one fired). A timer whose callback is running does not fire inside it.
std::optional<std::chrono::milliseconds> TimeToNextTimer();
bool FireOneDueTimer();
// The same, counting only timers whose tick had come by the given moment (DoEvents fires what waits now).
bool FireOneDueTimer(std::chrono::steady_clock::time_point dueBy);

}  // namespace platform
