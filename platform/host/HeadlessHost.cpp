/*
 * Implements the headless host's clock: run-loop time that is virtual and jumps from one due item
 * to the next, each jump gated on a real-time wait for the app's outstanding work.
 */
#include "platform/host/HeadlessHost.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/IdlingResources.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/FirstFrameReport.h"
#include "platform/render/Renderer.h"

namespace platform {

HeadlessHost::HeadlessHost(double outstandingWorkCeilingSeconds) : ceiling_(outstandingWorkCeilingSeconds) {
    // From here on the main run loop's now() moves only through advance().
    RunLoop::main().useVirtualClock();
}

void HeadlessHost::waitForOutstandingWork() {
    IdlingResources& idling = IdlingResources::shared();
    const auto deadline = std::chrono::steady_clock::now() + seconds(ceiling_);
    for (;;) {
        // Read before running work, so a change made while that work runs still ends waitForChange
        // at once.
        const auto seen = idling.generation();
        RunLoop::main().runDueWork();
        if (idling.isIdle()) return;
        if (std::chrono::steady_clock::now() >= deadline) {
            const std::string what = idling.describeOutstanding();
            // At the deadline, when nothing outstanding can be described, the wait ends without an
            // error.
            if (what.empty()) return;
            char ceiling[32];
            // %g prints 30 as "30" and 2.5 as "2.5".
            std::snprintf(ceiling, sizeof ceiling, "%g", ceiling_);
            throw OutstandingWorkTimeout(std::string("still waiting after ") + ceiling + " s of real time for " + what);
        }
        idling.waitForChange(seen, deadline);
    }
}

void HeadlessHost::runFor(double s) {
    RunLoop& loop = RunLoop::main();
    const TimePoint target = loop.now() + seconds(std::max(0.0, s));
    // Time moves from one due item to the next, and only once the real work is done.
    for (;;) {
        loop.runDueWork();
        const TimePoint now = loop.now();
        if (now >= target) break;
        waitForOutstandingWork();
        const std::optional<TimePoint> next = loop.runDueWork();
        // Example: at 0 with target 5 and a timer due at 2, time jumps to 2, the timer runs on the
        // next pass, then time jumps to 5; runFor(0) only runs the work already due.
        loop.advance((next ? std::min(*next, target) : target) - now);
    }
    Window* w = window();
    if (!w) return;
    w->updateIfNeeded();
    // Headless, frames are drawn only on demand; a start-up benchmark gets the one a display
    // would show first.
    if (FirstFrameReport::pending()) {
        w->layoutIfNeeded();
        Renderer(w->scale()).render(*w, Color::black());
        FirstFrameReport::frameDrawn();
    }
}

}  // namespace platform
