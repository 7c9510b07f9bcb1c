/*
 * Starts the velmora binary from the build tree as a child process with posix_spawn and, for
 * window runs, a private Xvfb server. run() spawns the program with standard output and error on
 * one pipe, reads the pipe to its end while splitting it into lines for a callback, and then reaps
 * the child. runFlow() calls run() with the flow, device and output arguments and turns the exit
 * status and the pass line into test expectations; start() spawns without waiting, writing into a
 * log file. environment() builds each child's environment and starts the VirtualDisplay on the
 * first window run, keeping it in display_ for later runs.
 */
#include "tests/support/AppProgram.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

// Xvfb gets this environment whole; velmora gets it filtered by environment().
extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

namespace {

const std::string kVelmora = std::string(VELMORA_BINARY_DIR) + "/app/velmora";
// This is only a guard against a hang: once it passes, run() sends SIGKILL, and its failure
// message repeats the figure, so the two change together.
constexpr auto kProgramCeiling = std::chrono::minutes(8);

// The program `name` as found on PATH; empty when it is not there.
std::string onPath(std::string_view name) {
    // Walks PATH one element at a time, using /usr/bin:/bin when PATH is unset; with
    // PATH=/opt/x:/usr/bin it tries /opt/x/Xvfb, then /usr/bin/Xvfb, and returns the first one
    // that is executable.
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const fs::path candidate = fs::path(dirs.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        // A missing colon means the last element was just tried; a trailing colon leaves an empty
        // view, which also ends the loop.
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    }
    return {};
}

// Builds the nullptr-terminated char* array that posix_spawn takes. The pointers point into
// `strings`, so that vector must stay alive and unchanged until the spawn is done.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

// ---- VirtualDisplay

bool VirtualDisplay::available() { return !onPath("Xvfb").empty(); }

VirtualDisplay::VirtualDisplay() {
    const std::string xvfb = onPath("Xvfb");
    if (xvfb.empty()) return;
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child except the copy that dup2 makes on descriptor 3,
    // since a dup2 copy does not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // The server writes the display number it found free on this descriptor, once it listens.
    constexpr int kDisplayFd = 3;
    std::vector<std::string> args = {
        xvfb, "-displayfd", std::to_string(kDisplayFd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"};
    auto argv = pointers(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The parent closes its write end whether or not the spawn worked, so a read sees end of file
    // once Xvfb exits.
    const int failed = posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (failed) {
        // Resetting pid_ makes the destructor neither signal nor wait.
        pid_ = -1;
        ::close(fds[0]);
        return;
    }
    std::string number;
    // Reads the display number one byte at a time for up to 30 seconds, polling in 100 ms slices;
    // the bytes '9', '9', '\n' make name_ ":99". A timeout or an early end leaves name_ empty,
    // which callers take as no display.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c;
        if (::read(fds[0], &c, 1) != 1) break;  // the server ended
        if (c == '\n') {
            name_ = ":" + number;
            break;
        }
        number += c;
    }
    ::close(fds[0]);
}

VirtualDisplay::~VirtualDisplay() {
    // Only a spawned server is stopped and then reaped, so it does not outlive the test.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

// ---- AppProgram

bool ProgramResult::exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

std::vector<std::string> AppProgram::environment(Display display) {
    // The bed's variables come first, extras from setEnvironment() override them, and inherited
    // variables are kept only where neither of these sets them.
    std::map<std::string, std::string> own = {
        {"LANGUAGE", "en"},
        {"VELMORA_NETWORK", "wifi"},
        {"VELMORA_SETTINGS", bed_.settingsFile().string()},
        {"VELMORA_DATA_DIR", bed_.dataFolder().string()},
        {"XDG_RUNTIME_DIR", bed_.runtimeFolder().string()},
        {"XDG_DOWNLOAD_DIR", bed_.downloadsFolder().string()},
    };
    if (display == Display::window) {
        // The first window run starts Xvfb and later runs reuse it; a server that failed to start
        // stays as an empty name, which run() reports.
        if (!display_) display_.emplace();
        own["DISPLAY"] = display_->name();
        own["SDL_RENDER_DRIVER"] = "software";
        own["SDL_FRAMEBUFFER_ACCELERATION"] = "0";
    }
    for (const auto& [name, value] : extraEnvironment_) own[name] = value;
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry = *e;
        const std::string name(entry.substr(0, entry.find('=')));
        // A display only where asked for; a stop point only where set here.
        const bool left = name == "WAYLAND_DISPLAY" || name == "DISPLAY" || name == "VELMORA_STOP_AT";
        if (!own.contains(name) && !left) out.emplace_back(entry);
    }
    for (const auto& [name, value] : own) out.push_back(name + "=" + value);
    return out;
}

ProgramResult AppProgram::run(std::vector<std::string> arguments, Display display,
                              const std::function<void(const std::string&)>& onLine) {
    ProgramResult result;
    arguments.insert(arguments.begin(), kVelmora);
    arguments.push_back(display == Display::window ? "--window" : "--headless");
    auto env = environment(display);
    // This check comes after environment(), because that call is what starts the display.
    if (display == Display::window && display_->name().empty()) {
        ADD_FAILURE() << "the virtual display (Xvfb) did not start";
        return result;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    auto argv = pointers(arguments);
    auto envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error share one pipe, so output keeps their interleaving as written.
    // Standard input is /dev/null, so the program never reads from the test's terminal.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, kVelmora.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (failed) {
        ::close(fds[0]);
        ADD_FAILURE() << "cannot start " << kVelmora << ": " << std::strerror(failed);
        return result;
    }

    std::string line;
    // Appends every byte to output and hands each finished line to onLine without its newline; a
    // partial line waits in `line` for the next chunk.
    auto take = [&](const char* bytes, std::size_t count) {
        result.output.append(bytes, count);
        for (std::size_t i = 0; i < count; ++i) {
            if (bytes[i] != '\n') {
                line += bytes[i];
                continue;
            }
            if (onLine) onLine(line);
            line.clear();
        }
    };
    // Read until the program's output ends; a process it started that keeps the output open
    // does not hold the test once the program itself has ended.
    const auto deadline = std::chrono::steady_clock::now() + kProgramCeiling;
    // Once ended is set the child has been reaped. The pipe is then polled without waiting, and
    // the loop stops at the first poll with nothing to read, even if a process the program started
    // still holds the write end.
    bool ended = false, killed = false;
    char buffer[4096];
    while (true) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, ended ? 0 : 100) > 0) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n > 0) {
                take(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // n == 0 is end of file. A read cut short by a signal is retried; any other error
            // stops the reading.
            if (n == 0 || errno != EINTR) break;
            continue;
        }
        if (ended) break;
        // The child is checked with WNOHANG only after a poll times out, so its status is captured
        // while output may still be arriving.
        if (::waitpid(pid, &result.status, WNOHANG) == pid) {
            ended = true;
            continue;
        }
        // After the ceiling the child is killed once, and the loop goes on until its output ends
        // or it is reaped.
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "velmora did not end within 8 minutes";
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    ::close(fds[0]);
    // A last line without a newline still reaches onLine.
    if (!line.empty() && onLine) onLine(line);
    // If reading stopped before the child was reaped, this waits for it so that status is filled
    // in.
    if (!ended) ::waitpid(pid, &result.status, 0);
    return result;
}

std::string AppProgram::runFlow(const std::vector<std::string>& arguments, std::string_view flow,
                                std::string_view device, Display display,
                                const std::function<void(const std::string&)>& onLine) {
    std::vector<std::string> all = arguments;
    // The flow file, device and the bed's out folder follow the caller's arguments; run() then
    // adds the display flag last.
    all.insert(all.end(),
               {"--flow", flowFile(flow).string(), "--device", std::string(device), "--out", bed_.out().string()});
    const ProgramResult result = run(all, display, onLine);
    EXPECT_TRUE(result.exitedWith(0)) << flow << " on the " << device << ":\n" << result.output;
    // The expected pass line names the display mode that was asked for.
    const std::string passed = display == Display::window ? "Flow passed (window)" : "Flow passed (headless)";
    EXPECT_NE(result.output.find(passed), std::string::npos) << flow << " on the " << device << ":\n" << result.output;
    return result.output;
}

pid_t AppProgram::start(const std::vector<std::string>& arguments, const fs::path& log) {
    std::vector<std::string> all = arguments;
    all.insert(all.begin(), kVelmora);
    all.push_back("--headless");
    auto env = environment(Display::headless);
    auto argv = pointers(all);
    auto envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to the log, truncated and created with mode 0600, and standard error is
    // a copy of it, so both land in the log.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, kVelmora.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(failed, 0) << kVelmora << ": " << std::strerror(failed);
    // The pid comes back unreaped; the caller has to wait for it.
    return failed ? -1 : pid;
}

}  // namespace testsupport
