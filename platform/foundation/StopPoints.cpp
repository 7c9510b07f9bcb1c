#include "platform/foundation/StopPoints.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

const std::string& requestedStop() {
    static const std::string name = [] {
        const char* value = std::getenv("VELMORA_STOP_AT");
        return std::string(value ? value : "");
    }();
    return name;
}

}  // namespace

void stopPoint(std::string_view name) {
    const std::string& requested = requestedStop();
    if (requested.empty() || requested != name) return;
    static std::atomic<bool> stopped{false};
    if (stopped.exchange(true)) return;
    const std::string line = "Stopped at " + requested + "\n";
    // One write, not through a stream buffer: the line is out before the stop.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::raise(SIGSTOP);
}

}  // namespace platform
