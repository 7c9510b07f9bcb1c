#include "platform/host/HeadlessHost.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

HeadlessHost::HeadlessHost() { RunLoop::main().useVirtualClock(); }

void HeadlessHost::runFor(double s) {
    RunLoop::main().advance(seconds(s));
    if (Window* w = window()) w->updateIfNeeded();
}

}  // namespace platform
