/*
 * Runs an extension program once, with two close-on-exec pipes mapped to its standard input and
 * output. It writes the request line, then polls the output until one of four things happens: a
 * full line arrives, the output closes, the answer passes its size cap, or timeLimit plus grace
 * runs out. Once the spawn has succeeded, the child is always killed and reaped before returning.
 */
#include "platform/notifications/ExtensionProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

// Passed to posix_spawn so the program inherits this process's environment.
extern char** environ;

namespace platform {

namespace {

// Owns one descriptor and closes it on scope exit, so every early return closes the pipe ends
// still open.
struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Loops over partial writes and EINTR. Any other error gives false, including EPIPE once the
// program has closed its input.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

ExtensionRun runExtension(const ExtensionBundle& extension, const std::string& requestJson, Duration timeLimit,
                          Duration grace) {
    // A program that ends before reading its request must not end us with SIGPIPE.
    static std::once_flag ignorePipe;
    std::call_once(ignorePipe, [] { ::signal(SIGPIPE, SIG_IGN); });

    ExtensionRun run;
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return {std::nullopt, std::string("pipe: ") + std::strerror(errno)};
    Fd inRead{in[0]}, inWrite{in[1]};
    if (::pipe2(out, O_CLOEXEC) != 0) return {std::nullopt, std::string("pipe: ") + std::strerror(errno)};
    Fd outRead{out[0]}, outWrite{out[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 in the child leaves the new standard descriptors open across exec, while the O_CLOEXEC
    // originals close.
    posix_spawn_file_actions_adddup2(&actions, inRead.fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, STDOUT_FILENO);
    std::string program = extension.executable.string();
    // The limit goes out in seconds as a decimal, e.g. 5 s becomes "5.000000".
    std::string limit = std::to_string(std::chrono::duration<double>(timeLimit).count());
    std::vector<char*> argv = {program.data(), const_cast<char*>("--time-limit"), limit.data(), nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; with outWrite still open here, read would never see end
    // of file after the program exits.
    inRead.close();
    outWrite.close();
    if (spawned != 0) return {std::nullopt, program + ": " + std::strerror(spawned)};

    auto deadline = std::chrono::steady_clock::now() + timeLimit + grace;
    if (!writeAll(inWrite.fd, requestJson + "\n")) run.failure = "the extension did not take the request";
    // Closing the input after the one line lets the program see end of input.
    inWrite.close();

    std::string text;
    while (run.failure.empty()) {
        // Buffered text is checked before each poll, so a line already read ends the loop. Only
        // the text before the first newline is delivered; anything after it is discarded.
        if (auto newline = text.find('\n'); newline != std::string::npos) {
            run.delivered = text.substr(0, newline);
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.failure = "the extension delivered nothing in time";
            break;
        }
        pollfd p{outRead.fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A timeout returns 0 and loops back, where the expired deadline produces the failure.
        if (ready <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(outRead.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            run.failure = "the extension ended without delivering";
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        // The cap is 16 << 20 = 16,777,216 bytes without a newline.
        if (text.size() > (std::size_t{16} << 20)) run.failure = "the extension's answer is too long";
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return run;
}

}  // namespace platform
