#pragma once
// The main thread's run loop: the main queue (work posted from any thread), delayed work and
// timers, driven by a real or a virtual clock.
//
// Threads: post/postAfter may be called from any thread. Everything else is for the main
// thread: the process's initial thread, since the loop is made during static initialisation.
// Work and timers run on the main
// thread, in due order; work with the same due time runs in the order it was posted.
//
// Virtual clock (tests): time stands still until advance() moves it; advance() runs every
// timer and delayed work that falls due on the way, each at its own time, together with the
// work they post. Real clock otherwise.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <deque>

namespace platform {

using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::steady_clock::time_point;

constexpr Duration seconds(double s) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s)); }

class RunLoop {
public:
    static RunLoop& main();

    // Main queue, from any thread. Work posted from another thread counts as outstanding with
    // IdlingResources until it has run.
    void post(std::function<void()> work);
    void postAfter(Duration delay, std::function<void()> work);

    // Main thread. Run until `condition` holds (checked after each piece of work) or until
    // `timeout` of real time has passed; true when the condition held. Posts from other
    // threads wake the loop; under the virtual clock timers do not fire here.
    bool runUntil(const std::function<bool()>& condition, Duration timeout);
    // Run for `duration` of the loop's clock (virtual: advances it by exactly that much).
    void runFor(Duration duration);
    // Run until stop() is called.
    void run();
    void stop();
    // Run every piece of work that is due now, without waiting. Returns the time of the next
    // due item, if any (for hosts that wait for their own events, such as the SDL window).
    std::optional<TimePoint> runDueWork();
    // Called (from any thread) whenever work is posted, so that a host waiting for its own
    // events can wake up. Empty by default.
    void setWakeHandler(std::function<void()> handler);

    // Clock.
    TimePoint now() const;
    void useVirtualClock();
    void useRealClock();
    bool isVirtualClock() const;
    // Virtual clock only: move time forward by `by`, running everything that falls due.
    void advance(Duration by);

    bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // Timers are scheduled here by Timer; ids identify them for cancellation.
    using ItemId = std::uint64_t;
    ItemId schedule(TimePoint due, std::function<void()> work);
    void cancel(ItemId id);

private:
    RunLoop();
    struct Key {
        TimePoint due;
        ItemId id;
        bool operator<(const Key& o) const { return due != o.due ? due < o.due : id < o.id; }
    };
    bool runOneDue(TimePoint limit);
    void wake();

    std::thread::id mainThread_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<Key, std::function<void()>> items_;  // GUARDED_BY(mutex_)
    std::map<ItemId, TimePoint> dueOf_;           // GUARDED_BY(mutex_)
    ItemId nextId_ = 1;                           // GUARDED_BY(mutex_)
    bool virtual_ = false;                        // GUARDED_BY(mutex_)
    TimePoint virtualNow_;                        // GUARDED_BY(mutex_)
    bool stopped_ = false;                        // GUARDED_BY(mutex_)
    std::function<void()> wakeHandler_;           // GUARDED_BY(mutex_)
};

// A timer on the main run loop. The run loop keeps a scheduled timer alive until it is
// invalidated (a one-shot timer invalidates itself after firing). Blocks that refer to a
// screen or view should capture it weakly.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    enum class Repeats { no, yes };
    static std::shared_ptr<Timer> scheduledTimer(Duration interval, Repeats repeats, std::function<void(Timer&)> block);
    void invalidate();
    bool isValid() const { return valid_; }
    Duration interval() const { return interval_; }

private:
    Timer(Duration interval, Repeats repeats, std::function<void(Timer&)> block);
    void arm(TimePoint due);
    void fire();

    Duration interval_;
    Repeats repeats_;
    std::function<void(Timer&)> block_;
    bool valid_ = true;
    RunLoop::ItemId pending_ = 0;
    TimePoint due_;
    std::shared_ptr<Timer> selfWhileScheduled_;
};

}  // namespace platform
