/*
 * Keeps a registry of callbacks to run on each memory-pressure report, and optionally a watcher
 * thread that reports when the kernel's PSI trigger fires. report() bumps the count, then calls
 * the observers under the mutex in ascending id order, which is registration order.
 */
#include "platform/foundation/MemoryPressure.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/foundation/Log.h"

namespace platform {

MemoryPressure& MemoryPressure::shared() {
    // Allocated and never deleted, so the detached watcher thread and late cache destructors can
    // still reach it while the process exits.
    static MemoryPressure* registry = new MemoryPressure();
    return *registry;
}

MemoryPressure::ObserverId MemoryPressure::addObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    // Ids start at 1, which lets 0 mean "no observer", as MemoryCache relies on.
    ObserverId id = nextId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void MemoryPressure::removeObserver(ObserverId id) {
    std::lock_guard lock(mutex_);
    observers_.erase(id);
}

void MemoryPressure::report() {
    std::lock_guard lock(mutex_);
    ++reports_;
    for (auto& [id, observer] : observers_) observer();
}

std::uint64_t MemoryPressure::reportCount() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

bool MemoryPressure::startWatchingSystem() {
    std::call_once(watching_, [this] {
        // Some tasks stalled on memory for 150 ms within a 2 s window (the smallest window an
        // unprivileged process may ask for).
        const char trigger[] = "some 150000 2000000";
        int fd = ::open("/proc/pressure/memory", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // Writing the trigger, including its terminating null, is what registers it. If open or
        // write fails, errno is logged and watchingStarted_ stays false.
        if (fd < 0 || ::write(fd, trigger, std::strlen(trigger) + 1) < 0) {
            log(std::string("Memory pressure is not watched: ") + std::strerror(errno));
            if (fd >= 0) ::close(fd);
            return;
        }
        watchingStarted_ = true;
        // Lives as long as the process, like the registry it reports to.
        std::thread([this, fd] {
            pollfd watched{fd, POLLPRI, 0};
            for (;;) {
                watched.revents = 0;
                // Blocks with no timeout; POLLPRI means the trigger fired. EINTR is retried, while
                // other errors end the thread and close the descriptor.
                int ready = ::poll(&watched, 1, -1);
                if (ready < 0 && errno == EINTR) continue;
                if (ready < 0 || (watched.revents & (POLLERR | POLLNVAL))) break;
                if (watched.revents & POLLPRI) report();
            }
            ::close(fd);
        }).detach();
    });
    // Later calls return the outcome of the first.
    return watchingStarted_;
}

}  // namespace platform
