#pragma once
// Memory pressure: the system telling the process that memory runs short, so that caches give
// back what they can (MemoryCache empties itself when asked to, see there).
//
// Observers run on the thread that reports the pressure, one after the other, while the
// registry's lock is held: removeObserver() therefore returns only once a running call of that
// observer has finished, and an observer must not add or remove observers itself.
//
// The kernel's pressure stall information is the system's source: startWatchingSystem() sets a
// trigger on /proc/pressure/memory (tasks stalled on memory for 150 ms within 2 s) and reports
// from a thread of its own each time it fires. Tests and tools call report() themselves.
// Threads: any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace platform {

class MemoryPressure {
public:
    // The process-wide registry (never destroyed: caches may outlive static destruction).
    static MemoryPressure& shared();

    using ObserverId = std::uint64_t;
    ObserverId addObserver(std::function<void()> observer);
    void removeObserver(ObserverId id);
    // Tells every observer now, on the calling thread.
    void report();
    // How many times pressure was reported.
    std::uint64_t reportCount() const;

    // Starts the watcher of the kernel's pressure stall information, once per process. False,
    // with a line in the log, where the kernel offers no trigger (no PSI, no permission).
    bool startWatchingSystem();

    MemoryPressure() = default;
    MemoryPressure(const MemoryPressure&) = delete;
    MemoryPressure& operator=(const MemoryPressure&) = delete;

private:
    mutable std::mutex mutex_;
    std::map<ObserverId, std::function<void()>> observers_;  // GUARDED_BY(mutex_)
    ObserverId nextId_ = 1;                                  // GUARDED_BY(mutex_)
    std::uint64_t reports_ = 0;                              // GUARDED_BY(mutex_)
    std::once_flag watching_;
    bool watchingStarted_ = false;  // written once under watching_
};

}  // namespace platform
