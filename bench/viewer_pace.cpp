// How often the viewer's Timer1 really fires and how much processor time the viewer takes, with its real
// timers and message loop, while the tour rests (ticks 1..249), zooms (250..299) and turns (300 on).
// Each state is held for a number of rounds of a few seconds; the medians, lowest and highest are printed.
// CPU is the process's own time (the renderer's threads included) per second of the clock.
// Run under an X server with OpenGL:  DISPLAY=:N bench/viewer_pace [seconds per round] [rounds]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_window.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "viewer/Form1.h"
#include "viewer/GLdeklarace.h"

namespace {

using Clock = std::chrono::steady_clock;

// The tour's counter before each tick, so that the tick sees the state measured.
enum class TourState { Resting, Zooming, Turning };
constexpr std::int16_t kLastQuietTick = 249;
constexpr std::int16_t kLastZoomTick = 299;
constexpr std::int16_t kFirstTurnTick = 300;

const char* Name(TourState s) {
    switch (s) {
        case TourState::Resting: return "rests";
        case TourState::Zooming: return "zooms";
        case TourState::Turning: return "turns";
    }
    return "?";
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Round {
    double ticksPerSecond;
    double cpuPerSecond;
};

Round Measure(Form1Window& form, TourState state, double seconds) {
    const auto tick = form.Timer1.OnTimer;
    int ticks = 0;
    form.Timer1.OnTimer = [&] {
        std::int16_t& counter = form.View.TourCounter;
        if (state == TourState::Resting) counter = 0;
        if (state == TourState::Zooming && (counter < kLastQuietTick || counter >= kLastZoomTick))
            counter = kLastQuietTick;
        ++ticks;
        tick();
    };
    form.View.TourCounter = state == TourState::Turning ? kFirstTurnTick : 0;
    const auto length = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const double cpuBefore = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    form.Timer1.SetEnabled(true);
    platform::RunMessageLoop([&] { return Clock::now() - start < length; });
    form.Timer1.SetEnabled(false);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    form.Timer1.OnTimer = tick;
    return {ticks / wall, cpu / wall};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The viewer with Timer1's watch armed on it, as its first tick would arm it.
bool ShowViewer() {
    if (!bench::ShowViewer()) return false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while ((GLdeklarace::FirstActiveWindow = platform::GetActiveWindow()) == 0) {
        if (Clock::now() > deadline) return false;
        platform::DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (!ShowViewer()) {
        std::fprintf(stderr, "viewer_pace: needs an X server with OpenGL (DISPLAY)\n");
        return 1;
    }
    std::printf("screen %dx%d, %d rounds of %.1f s per state\n", platform::Screen.PixelWidth(),
                platform::Screen.PixelHeight(), rounds, seconds);
    std::printf("%-6s %28s %28s\n", "tour", "Timer1 ticks/s med (lo-hi)", "CPU s/s med (lo-hi)");
    int status = 0;
    try {
        Form1Window& form = Form1();
        for (const TourState state : {TourState::Resting, TourState::Zooming, TourState::Turning}) {
            std::vector<double> rate, cpu;
            for (int r = 0; r < rounds; ++r) {
                const Round round = Measure(form, state, seconds);
                rate.push_back(round.ticksPerSecond);
                cpu.push_back(round.cpuPerSecond);
            }
            std::printf("%-6s %10.1f (%6.1f-%6.1f)      %10.2f (%5.2f-%5.2f)\n", Name(state), Median(rate),
                        *std::min_element(rate.begin(), rate.end()), *std::max_element(rate.begin(), rate.end()),
                        Median(cpu), *std::min_element(cpu.begin(), cpu.end()),
                        *std::max_element(cpu.begin(), cpu.end()));
            std::fflush(stdout);
        }
    } catch (const bench::EndCalled&) {
        std::fprintf(stderr, "viewer_pace: the viewer ended (it lost the focus?)\n");
        status = 1;
    }
    bench::RemovePrefix();
    return status;
}
