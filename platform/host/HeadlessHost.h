#pragma once
// HeadlessHost: runs the application with no display, on the run loop's virtual clock (time
// moves only when runFor() moves it, so a flow's waits take no real time). Screenshots are
// drawn on demand. Main thread only.
#include "platform/host/Host.h"

namespace platform {

class HeadlessHost : public Host {
public:
    HeadlessHost();
    void runFor(double seconds) override;
    bool usesVirtualTime() const override { return true; }
};

}  // namespace platform
