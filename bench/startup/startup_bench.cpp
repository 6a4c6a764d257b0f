// Start-up benchmark: launch to the first full-screen frame, the program ("tavirmo /S") against a bare GLX
// program that decodes, uploads and draws the same 2048 x 2048 panorama. The two are started alternately,
// each with the probe preloaded, which reports when the first frame was swapped onto a viewable window
// covering the screen, and when the steps before it ran. Prints every run, the medians of both, their ratio,
// and the median of each start-up step.
//
//     DISPLAY=:N build/bench/bench_startup [--runs N] [--program PATH]
// --program measures another build of the program (an older one, say) against the same bare program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int kDefaultRuns = 9;
constexpr int kMinimumRuns = 7;
constexpr auto kRunDeadline = std::chrono::seconds(60);
constexpr auto kGoneDeadline = std::chrono::seconds(10);
constexpr const char* kCaption = "Tavirmo Ekran Koruyucusu";

using Steps = std::map<std::string, std::int64_t>;

std::int64_t Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Reads the probe's lines up to "end"; nothing when the program ends or the deadline passes first.
std::optional<Steps> ReadSteps(int fd) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + kRunDeadline;
    while (text.find("end\n") == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    Steps steps;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t eol = text.find('\n', at);
        const std::string line = text.substr(at, eol - at);
        at = eol + 1;
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) steps[line.substr(0, space)] = std::stoll(line.substr(space + 1));
    }
    return steps;
}

// Any top-level window with the program's caption; the next "/S" run would take it for a running copy.
bool ProgramWindowExists(Display* dpy) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name) {
            found = std::strcmp(name, kCaption) == 0;
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }  // a window may vanish while it is looked at

struct Run {
    std::int64_t launched = 0;
    Steps steps;
};

// Starts the program with the probe, waits for its first full-screen frame, and kills it.
std::optional<Run> RunOnce(Display* dpy, const std::vector<std::string>& argv, const std::string& probe) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    fcntl(fds[1], F_SETFD, 0);  // the program inherits the writing end

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "TAVIRMO_PROBE_FD=", 17) != 0)
            env.emplace_back(*e);
    }
    env.push_back("LD_PRELOAD=" + probe);
    env.push_back("TAVIRMO_PROBE_FD=" + std::to_string(fds[1]));
    std::vector<char*> envp, args;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);

    Run run;
    pid_t pid = -1;
    run.launched = Now();
    const int spawned = posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data());
    close(fds[1]);
    std::optional<Steps> steps;
    if (spawned == 0) steps = ReadSteps(fds[0]);
    close(fds[0]);
    if (spawned == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // The server drops the program's windows once it sees the connection closed.
    const auto deadline = std::chrono::steady_clock::now() + kGoneDeadline;
    while (ProgramWindowExists(dpy) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!steps) return std::nullopt;
    run.steps = *steps;
    return run;
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

// A step's duration in milliseconds, when both of its ends were seen.
std::optional<double> Between(const Steps& s, std::int64_t from, const char* to) {
    const auto t = s.find(to);
    if (from <= 0 || t == s.end() || t->second <= 0) return std::nullopt;
    return Ms(t->second - from);
}

std::int64_t At(const Steps& s, const char* name) {
    const auto it = s.find(name);
    return it == s.end() ? 0 : it->second;
}

struct Phase {
    const char* name;
    std::optional<double> (*of)(const Run&);
};

const Phase kPhases[] = {
    {"exec and libraries", [](const Run& r) { return Between(r.steps, r.launched, "loaded"); }},
    {"GL set-up (first GLX call to context current)",
     [](const Run& r) { return Between(r.steps, At(r.steps, "glx"), "current"); }},
    {"decode (panorama JPEG)", [](const Run& r) { return Between(r.steps, At(r.steps, "decode_start"), "decode_end"); }},
    {"save (picture ready to bitmap in place)",
     [](const Run& r) {
         const std::int64_t ready = std::max(At(r.steps, "decode_end"), At(r.steps, "scratch_folder"));
         return At(r.steps, "save_open") ? Between(r.steps, ready, "save_end") : std::nullopt;
     }},
    {"read back", [](const Run& r) { return Between(r.steps, At(r.steps, "read_open"), "read_end"); }},
    {"upload (glTexImage2D)", [](const Run& r) { return Between(r.steps, At(r.steps, "upload_start"), "upload_end"); }},
    {"upload to first full-screen swap", [](const Run& r) { return Between(r.steps, At(r.steps, "upload_end"), "swap"); }},
    {"context current to first swap", [](const Run& r) { return Between(r.steps, At(r.steps, "current"), "swap"); }},
    {"launch to first full-screen swap", [](const Run& r) { return Between(r.steps, r.launched, "swap"); }},
};

std::string Cell(const std::vector<Run>& runs, const Phase& phase) {
    std::vector<double> values;
    for (const Run& r : runs)
        if (auto v = phase.of(r)) values.push_back(*v);
    if (values.empty()) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", Median(values));
    return text;
}

std::string CountCell(const std::vector<Run>& runs, const char* name) {
    std::vector<double> values;
    for (const Run& r : runs) values.push_back(static_cast<double>(At(r.steps, name)));
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", Median(values));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = kDefaultRuns;
    std::string programPath = TAVIRMO_EXE;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
            programPath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_startup [--runs N] [--program PATH]   (N >= %d, default %d)\n",
                         kMinimumRuns, kDefaultRuns);
            return 2;
        }
    }
    if (runs < 1) runs = kDefaultRuns;
    XSetErrorHandler(IgnoreXError);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "bench_startup: needs an X server with OpenGL (DISPLAY)\n");
        return 1;
    }
    if (ProgramWindowExists(dpy)) {
        std::fprintf(stderr, "bench_startup: a window of the program is open; \"/S\" would not start\n");
        return 1;
    }

    // A scratch prefix of its own, so that the runs leave nothing behind.
    char prefix[] = "/tmp/tavirmo-startup-XXXXXX";
    if (!mkdtemp(prefix)) return 1;
    setenv("TAVIRMO_PREFIX", prefix, 1);

    const std::vector<std::string> program = {programPath, "/S"};
    const std::vector<std::string> bare = {BARE_GLX_EXE};
    const std::string probe = PROBE_LIBRARY;

    std::printf("load average before: %s\n", LoadAverage().c_str());
    std::printf("%-5s %14s %14s\n", "run", "tavirmo /S ms", "bare GLX ms");
    std::vector<Run> programRuns, bareRuns;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        // Alternate which one goes first, so that neither always follows the other.
        std::optional<Run> a, b;
        if (i % 2 == 0) {
            a = RunOnce(dpy, program, probe);
            b = RunOnce(dpy, bare, probe);
        } else {
            b = RunOnce(dpy, bare, probe);
            a = RunOnce(dpy, program, probe);
        }
        if (a) programRuns.push_back(*a);
        if (b) bareRuns.push_back(*b);
        failures += !a + !b;
        std::printf("%-5d %14s %14s\n", i + 1, a ? Cell({*a}, kPhases[std::size(kPhases) - 1]).c_str() : "failed",
                    b ? Cell({*b}, kPhases[std::size(kPhases) - 1]).c_str() : "failed");
        std::fflush(stdout);
    }
    std::printf("load average after: %s\n\n", LoadAverage().c_str());

    std::printf("median of %zu / %zu runs, ms%-20s %14s %14s\n", programRuns.size(), bareRuns.size(), "",
                "tavirmo /S", "bare GLX");
    for (const Phase& phase : kPhases)
        std::printf("  %-50s %14s %14s\n", phase.name, Cell(programRuns, phase).c_str(), Cell(bareRuns, phase).c_str());
    std::printf("  %-50s %14s %14s\n", "replies waited for before the frame", CountCell(programRuns, "round_trips").c_str(),
                CountCell(bareRuns, "round_trips").c_str());
    std::printf("  %-50s %14s %14s\n", "XSync calls before the frame", CountCell(programRuns, "syncs").c_str(),
                CountCell(bareRuns, "syncs").c_str());

    const Phase& total = kPhases[std::size(kPhases) - 1];
    std::vector<double> a, b;
    for (const Run& r : programRuns) a.push_back(*total.of(r));
    for (const Run& r : bareRuns) b.push_back(*total.of(r));
    if (!a.empty() && !b.empty())
        std::printf("\nlaunch to first full-screen frame: tavirmo %.1f ms, bare %.1f ms, ratio %.3f\n", Median(a),
                    Median(b), Median(a) / Median(b));

    std::error_code ignored;
    std::filesystem::remove_all(prefix, ignored);
    XCloseDisplay(dpy);
    if (runs < kMinimumRuns) std::printf("(fewer than %d runs: the medians are rough)\n", kMinimumRuns);
    return failures == 0 ? 0 : 1;
}
