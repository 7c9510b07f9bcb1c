/*
 * Keeps the fault switches under one mutex and turns them into a verdict for each request.
 * injectedStatus takes a snapshot of the switches and counts the request, sleeps for latencyMs,
 * then returns 503, 500 on every Nth request, or 0. interrupt wakes any pause that is sleeping and
 * keeps later pauses from sleeping until resume is called.
 */
#include "tools/catalog-server/FaultInjector.h"

#include <chrono>

namespace catalogserver {

bool FaultInjector::set(const FaultSwitches& faults) {
    std::lock_guard lock(mutex_);
    bool changed = faults_.refuseConnections != faults.refuseConnections;
    faults_ = faults;
    // Counting starts over here, so with failEveryNth 3 the third request after this call is the
    // first to get 500.
    counter_ = 0;
    return changed;
}

FaultSwitches FaultInjector::current() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

bool FaultInjector::cutsBodiesShort() const {
    std::lock_guard lock(mutex_);
    return faults_.dropMidBody;
}

int FaultInjector::injectedStatus() {
    FaultSwitches faults;
    size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        faults = faults_;
        count = ++counter_;
    }
    if (faults.latencyMs > 0 && !pause(faults.latencyMs)) return 503;
    if (faults.serverErrors) return 503;
    if (faults.failEveryNth > 0 && count % static_cast<size_t>(faults.failEveryNth) == 0) return 500;
    return 0;
}

bool FaultInjector::pause(int ms) {
    std::unique_lock lock(mutex_);
    return !interruptCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return interrupted_; });
}

void FaultInjector::interrupt() {
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    interruptCv_.notify_all();
}

void FaultInjector::resume() {
    std::lock_guard lock(mutex_);
    interrupted_ = false;
}

}  // namespace catalogserver
