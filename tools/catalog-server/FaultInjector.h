#pragma once
// The fault switches of the catalog server and their effect on each request: a delay, an
// injected 5xx reply, a body cut short. Refusing connections is carried out by the listener;
// this class only holds that switch. Thread-safe.
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace catalogserver {

struct FaultSwitches {
    int latencyMs = 0;               // delay before every request is handled
    int failEveryNth = 0;            // every Nth request (counted from setFaults) answers 500
    bool serverErrors = false;       // every request answers 503
    bool dropMidBody = false;        // send headers and half of the body, then close the socket
    bool refuseConnections = false;  // stop listening; turning it off listens on the same port again
};

class FaultInjector {
public:
    // Replaces the switches and starts counting for failEveryNth anew. Returns whether
    // refuseConnections changed.
    bool set(const FaultSwitches& faults);
    FaultSwitches current() const;
    bool cutsBodiesShort() const;

    // For a request that faults apply to: waits latencyMs, then returns the status the request
    // must answer with instead of being handled (503, 500), or 0 to handle it.
    int injectedStatus();

    // Waits `ms` unless interrupted; false when interrupted.
    bool pause(int ms);
    // Ends every pause, now and until resume(): the server is stopping.
    void interrupt();
    void resume();

private:
    mutable std::mutex mutex_;
    FaultSwitches faults_;      // GUARDED_BY(mutex_)
    size_t counter_ = 0;        // GUARDED_BY(mutex_)
    bool interrupted_ = false;  // GUARDED_BY(mutex_)
    std::condition_variable interruptCv_;
};

}  // namespace catalogserver
