#pragma once
// HeadlessHost: runs the application with no display, on the run loop's virtual clock (time
// moves only when runFor() moves it, so a flow's waits take no real time). Screenshots are
// drawn on demand. Main thread only.
//
// The app's network and queue work is real, though. Before virtual time moves on, the host
// waits in real time until no such work is outstanding (IdlingResources: requests in flight,
// jobs on serial queues, main-queue work posted from other threads), running the main queue
// meanwhile; so a wait of 30 virtual seconds never passes while a download is still under
// way. Work still outstanding after the real-time ceiling fails the wait with
// OutstandingWorkTimeout, which names it.
#include <stdexcept>

#include "platform/host/Host.h"

namespace platform {

class OutstandingWorkTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HeadlessHost : public Host {
public:
    explicit HeadlessHost(double outstandingWorkCeilingSeconds = 30);
    // Throws OutstandingWorkTimeout (see above).
    void runFor(double seconds) override;
    bool usesVirtualTime() const override { return true; }

private:
    void waitForOutstandingWork();

    double ceiling_;
};

}  // namespace platform
