// Timers that tick from the message loop.
#pragma once
#include <chrono>
#include <functional>
#include <optional>

namespace platform {

using TimerId = int;

// Creates a stopped timer; its callback runs on the message loop.
TimerId CreateTimer(std::function<void()> callback);
void DestroyTimer(TimerId id);
// Starts (or restarts) the timer with the interval in milliseconds; interval 0 stops it.
void StartTimer(TimerId id, unsigned intervalMs);
void StopTimer(TimerId id);
bool TimerRunning(TimerId id);

// For the message loop: how long until the next timer is due (nullopt: none runs), and firing one due
// timer (true if one fired). A timer that fell behind fires once and then counts its interval from now.
// A timer whose callback is running does not fire again inside it.
std::optional<std::chrono::milliseconds> TimeToNextTimer();
bool FireOneDueTimer();
// The same, counting only timers that were due by the given moment (DoEvents fires what waits now).
bool FireOneDueTimer(std::chrono::steady_clock::time_point dueBy);

}  // namespace platform
