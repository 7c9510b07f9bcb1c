/*
 * Reads a file descriptor number from the environment once, on first use, and keeps it in a
 * function-local static that both functions share. frameDrawn writes one "first-frame" line
 * holding the CLOCK_MONOTONIC time in nanoseconds, closes the descriptor and sets the static to
 * -1. After that pending is false and later calls do nothing.
 */
#include "platform/host/FirstFrameReport.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::FirstFrameReport {

namespace {

// The descriptor from the environment, or -1 (also once the report is written).
int& reportDescriptor() {
    static int fd = [] {
        const char* text = std::getenv("VELMORA_FIRST_FRAME_FD");
        if (!text || !*text) return -1;
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text, &end, 10);
        // The whole string must be a decimal number from 0 to 1,048,576; anything else means no
        // report.
        if (errno != 0 || *end != '\0' || value < 0 || value > 1 << 20) return -1;
        return static_cast<int>(value);
    }();
    return fd;
}

}  // namespace

bool pending() { return reportDescriptor() >= 0; }

void frameDrawn() {
    int& fd = reportDescriptor();
    if (fd < 0) return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "first-frame %lld\n",
                                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (n > 0) {
        ssize_t written;
        // The write is repeated only when a signal interrupted it.
        do written = ::write(fd, line, static_cast<size_t>(n));
        while (written < 0 && errno == EINTR);
    }
    ::close(fd);
    // Marking the report done here makes every later call return at once.
    fd = -1;
}

}  // namespace platform::FirstFrameReport
