#include "platform/foundation/RunLoop.h"

#include "platform/foundation/IdlingResources.h"

namespace platform {

RunLoop& RunLoop::main() {
    // Kept until the process ends: threads that outlive main() (network completions, streams)
    // may still post to it while the program exits.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

namespace {
// Made during static initialisation, on the process's main thread, so that the main run loop
// belongs to that thread even when another thread is the first to post to it.
[[maybe_unused]] RunLoop& mainLoopAtStartup = RunLoop::main();
}  // namespace

RunLoop::RunLoop() : mainThread_(std::this_thread::get_id()) {}

TimePoint RunLoop::now() const {
    std::lock_guard lock(mutex_);
    return virtual_ ? virtualNow_ : std::chrono::steady_clock::now();
}

void RunLoop::useVirtualClock() {
    std::lock_guard lock(mutex_);
    if (virtual_) return;
    virtual_ = true;
    virtualNow_ = std::chrono::steady_clock::now();
}

void RunLoop::useRealClock() {
    std::lock_guard lock(mutex_);
    virtual_ = false;
}

bool RunLoop::isVirtualClock() const {
    std::lock_guard lock(mutex_);
    return virtual_;
}

RunLoop::ItemId RunLoop::schedule(TimePoint due, std::function<void()> work) {
    ItemId id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        items_.emplace(Key{due, id}, std::move(work));
        dueOf_.emplace(id, due);
    }
    wake();
    return id;
}

void RunLoop::cancel(ItemId id) {
    std::lock_guard lock(mutex_);
    auto it = dueOf_.find(id);
    if (it == dueOf_.end()) return;
    items_.erase(Key{it->second, id});
    dueOf_.erase(it);
}

void RunLoop::post(std::function<void()> work) {
    // Work posted from another thread is outstanding until it has run here (a host on the
    // virtual clock waits for it before time moves on).
    if (!isMainThread()) {
        auto outstanding = std::make_shared<IdlingResources::Token>(
            IdlingResources::shared().begin("main-queue work posted from another thread"));
        work = [work = std::move(work), outstanding = std::move(outstanding)] {
            work();
            outstanding->release();
        };
    }
    // Posted work is due "now": it runs after everything already due, in posting order.
    schedule(now(), std::move(work));
}

void RunLoop::postAfter(Duration delay, std::function<void()> work) { schedule(now() + delay, std::move(work)); }

void RunLoop::setWakeHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    wakeHandler_ = std::move(handler);
}

void RunLoop::wake() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        handler = wakeHandler_;
    }
    cv_.notify_all();
    if (handler) handler();
}

bool RunLoop::runOneDue(TimePoint limit) {
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return false;
        auto it = items_.begin();
        if (it->first.due > limit) return false;
        if (virtual_ && it->first.due > virtualNow_) virtualNow_ = it->first.due;
        work = std::move(it->second);
        dueOf_.erase(it->first.id);
        items_.erase(it);
    }
    work();
    return true;
}

std::optional<TimePoint> RunLoop::runDueWork() {
    // Only what is due at this moment; work it posts for "now" runs in the same pass.
    while (runOneDue(now())) {}
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    return items_.begin()->first.due;
}

void RunLoop::advance(Duration by) {
    TimePoint target;
    {
        std::lock_guard lock(mutex_);
        if (!virtual_) return;
        target = virtualNow_ + by;
    }
    while (runOneDue(target)) {}
    std::lock_guard lock(mutex_);
    virtualNow_ = target;
}

bool RunLoop::runUntil(const std::function<bool()>& condition, Duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runDueWork();
        if (condition()) return true;
        std::unique_lock lock(mutex_);
        auto realNow = std::chrono::steady_clock::now();
        if (realNow >= deadline) return false;
        auto wakeAt = deadline;
        if (!virtual_ && !items_.empty()) wakeAt = std::min(wakeAt, items_.begin()->first.due);
        const bool dueNow = !items_.empty() && items_.begin()->first.due <= (virtual_ ? virtualNow_ : realNow);
        if (!dueNow) cv_.wait_until(lock, wakeAt);
    }
}

void RunLoop::runFor(Duration duration) {
    if (isVirtualClock()) {
        advance(duration);
        return;
    }
    const auto end = now() + duration;
    runUntil([&] { return now() >= end; }, duration);
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = false;
    }
    for (;;) {
        runDueWork();
        std::unique_lock lock(mutex_);
        if (stopped_) return;
        auto realNow = std::chrono::steady_clock::now();
        if (!items_.empty() && items_.begin()->first.due <= (virtual_ ? virtualNow_ : realNow)) continue;
        if (virtual_ || items_.empty())
            cv_.wait(lock);
        else
            cv_.wait_until(lock, items_.begin()->first.due);
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake();
}

// Timer

Timer::Timer(Duration interval, Repeats repeats, std::function<void(Timer&)> block)
    : interval_(interval), repeats_(repeats), block_(std::move(block)) {}

std::shared_ptr<Timer> Timer::scheduledTimer(Duration interval, Repeats repeats, std::function<void(Timer&)> block) {
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(block)));
    timer->selfWhileScheduled_ = timer;
    timer->arm(RunLoop::main().now() + interval);
    return timer;
}

void Timer::arm(TimePoint due) {
    due_ = due;
    std::weak_ptr<Timer> weak = weak_from_this();
    pending_ = RunLoop::main().schedule(due, [weak] {
        if (auto t = weak.lock()) t->fire();
    });
}

void Timer::fire() {
    if (!valid_) return;
    pending_ = 0;
    auto keepAlive = shared_from_this();
    if (repeats_ == Repeats::yes) {
        // The next fire keeps the original rhythm (no drift from late firing).
        TimePoint next = due_ + interval_;
        const TimePoint now = RunLoop::main().now();
        if (interval_ > Duration::zero())
            while (next <= now - interval_) next += interval_;
        else
            next = now;
        arm(next);
        auto block = block_;  // the block may invalidate this timer
        block(*this);
    } else {
        auto block = block_;
        block(*this);
        invalidate();
    }
}

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    if (pending_) RunLoop::main().cancel(pending_);
    pending_ = 0;
    block_ = nullptr;
    selfWhileScheduled_.reset();
}

}  // namespace platform
