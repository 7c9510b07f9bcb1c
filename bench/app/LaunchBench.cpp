// app_launch_bench: from process start to the first frame of the loading screen, for velmora
// headless and in a window on a virtual X display (an Xvfb of the bench's own), beside the same
// for first_frame_peer, which only opens the window and draws one plain frame with the same
// host and renderer. Each figure is the median of the runs, with the peak memory (VmHWM) of the
// process at that frame; the app's goal is 150 ms.
//
// The clock starts just before the program is spawned; the program writes the time of its
// first frame to a pipe (VELMORA_FIRST_FRAME_FD, platform/host/FirstFrameReport.h), and is
// stopped, measured and killed right after. The app runs on a data folder and settings of the
// bench's own, with a catalog address that refuses connections, so no network is involved.
//
// Usage: app_launch_bench [runs]   (default 7; the window rows need Xvfb)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/app/BenchSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using benchsupport::median;
using benchsupport::worst;

constexpr double kGoalMs = 150;

long long monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The environment of this process with `changes` ("NAME=value") put in place.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(changes.begin(), changes.end(),
                                          [&](const std::string& c) { return c.substr(0, c.find('=')) == name; });
        if (!replaced) out.push_back(entry);
    }
    out.insert(out.end(), changes.begin(), changes.end());
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Spawns `argv` with `env`, its descriptor 3 a copy of `reportFd` and its output into `log`.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, int reportFd, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (reportFd >= 0) posix_spawn_file_actions_adddup2(&actions, reportFd, 3);
    auto args = pointers(argv);
    auto vars = pointers(env);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), vars.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads one line from `fd` within `timeoutMs`; nothing on timeout or end of file.
std::optional<std::string> readLine(int fd, int timeoutMs) {
    std::string line;
    const long long deadline = monotonicNs() + static_cast<long long>(timeoutMs) * 1000000;
    for (;;) {
        const long long left = (deadline - monotonicNs()) / 1000000;
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
}

// The peak resident memory of a process in MB, from /proc/PID/status (VmHWM).
double peakMegabytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            in >> kb;
            return kb / 1024;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

// The processor time a process has had so far in ms: its live threads' run time, from
// /proc/PID/task/*/schedstat (nanoseconds). A loaded machine stretches the wall-clock figure;
// this one it leaves alone.
double processorMs(pid_t pid) {
    double ns = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double run = 0;
        if (in >> run) ns += run;
    }
    return ns / 1e6;
}

struct Sample {
    double ms = 0;
    double cpuMs = 0;
    double peakMb = 0;
};

// One start of `argv` up to its first frame; nothing when it shows none within 30 s.
std::optional<Sample> measure(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                              const fs::path& log) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
    const long long start = monotonicNs();
    const pid_t pid = spawn(argv, env, report[1], log);
    ::close(report[1]);
    std::optional<Sample> sample;
    if (pid > 0) {
        const auto line = readLine(report[0], 30000);
        // Stopped at once, so that the memory read is that of the first frame.
        ::kill(pid, SIGSTOP);
        long long at = 0;
        if (line && std::sscanf(line->c_str(), "first-frame %lld", &at) == 1)
            sample = Sample{static_cast<double>(at - start) / 1e6, processorMs(pid), peakMegabytes(pid)};
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(report[0]);
    return sample;
}

// An X display of our own: Xvfb started here, stopped by the destructor.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const fs::path& log) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = spawn({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                     environmentWith({}), fds[1], log);
        ::close(fds[1]);
        if (pid_ > 0)
            if (auto number = readLine(fds[0], 10000); number && !number->empty()) display_ = ":" + *number;
        ::close(fds[0]);
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Program {
    const char* name;
    std::string path;
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    char pattern[] = "/tmp/velmora-launch-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path folder = pattern;
    // A catalog address that refuses connections: the Dropbox session fails at once, logged.
    std::ofstream(folder / "settings.json")
        << R"({"appKey": "bench", "appSecret": "bench", "authorizationCode": "bench",)"
           R"( "fallbackRefreshToken": "bench", "tokenEndpoint": "http://127.0.0.1:9/oauth2/token",)"
           R"( "apiHost": "http://127.0.0.1:9", "contentHost": "http://127.0.0.1:9"})";
    const std::vector<Program> programs = {{"velmora", VELMORA_APP_PROGRAM},
                                           {"first_frame_peer", VELMORA_PEER_PROGRAM}};

    VirtualDisplay xvfb(folder / "xvfb.log");
    struct Mode {
        const char* title;
        const char* option;
        std::vector<std::string> env;
    };
    std::vector<Mode> modes = {{"headless", "--headless", {"DISPLAY=", "WAYLAND_DISPLAY="}}};
    // Xvfb has no GPU: SDL's own software renderer draws, as in the window flows of the tests.
    if (!xvfb.display().empty())
        modes.push_back({"window (Xvfb)",
                         "--window",
                         {"DISPLAY=" + xvfb.display(), "WAYLAND_DISPLAY=", "SDL_RENDER_DRIVER=software"}});

    std::printf("start-up to the first frame of the loading screen, median of %d runs (goal <= %.0f ms):\n", runs,
                kGoalMs);
    int status = 0;
    for (const Mode& mode : modes) {
        for (const Program& program : programs) {
            std::vector<std::string> env = mode.env;
            env.push_back("VELMORA_FIRST_FRAME_FD=3");
            env.push_back("VELMORA_SETTINGS=" + (folder / "settings.json").string());
            env.push_back("VELMORA_DATA_DIR=" + (folder / program.name / "data").string());
            env.push_back("HOME=" + (folder / program.name).string());
            env.push_back("LANGUAGE=en");
            fs::create_directories(folder / program.name);
            const std::vector<std::string> args = {program.path, mode.option, "--out", (folder / "out").string()};
            const fs::path log = folder / (std::string(program.name) + ".log");
            std::vector<double> ms, cpu, mb;
            // One start first, untimed: the files it reads are then in the page cache for all.
            measure(args, environmentWith(env), log);
            for (int run = 0; run < runs; ++run) {
                if (auto sample = measure(args, environmentWith(env), log)) {
                    ms.push_back(sample->ms);
                    cpu.push_back(sample->cpuMs);
                    mb.push_back(sample->peakMb);
                }
            }
            if (ms.empty()) {
                std::printf("  %-14s %-17s showed no frame (see %s)\n", mode.title, program.name, log.c_str());
                status = 1;
                continue;
            }
            std::printf("  %-14s %-17s %7.1f ms (worst %.1f; processor time %.1f ms), peak memory %.1f MB\n",
                        mode.title, program.name, median(ms), worst(ms), median(cpu), median(mb));
        }
    }
    if (xvfb.display().empty()) std::printf("  window: not measured (Xvfb did not start)\n");
    if (status == 0) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return status;
}
