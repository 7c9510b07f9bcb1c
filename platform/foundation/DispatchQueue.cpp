/*
 * Implements both kinds of queue: the main queue forwards everything to RunLoop::main(), while a
 * labelled queue owns a thread running loop(). That thread moves due delayed_ entries into work_,
 * runs jobs from work_ one at a time, and sleeps on cv_ until work arrives, a delay expires or the
 * destructor sets stopping_. Each job carries an IdlingResources token from submission until its
 * captures are destroyed.
 */
#include "platform/foundation/DispatchQueue.h"

#include <pthread.h>

namespace platform {

DispatchQueue& DispatchQueue::main() {
    static DispatchQueue queue{MainTag{}};
    return queue;
}

DispatchQueue::DispatchQueue(MainTag) : isMain_(true), label_("com.apple.main-thread") {}

DispatchQueue::DispatchQueue(std::string label)
    : isMain_(false), label_(std::move(label)), idlingName_("job on serial queue " + label_) {
    // The thread takes mutex_ before its first piece of work, so it sees threadId_.
    std::lock_guard lock(mutex_);
    thread_ = std::thread([this] {
        // Names are cut to 15 characters because Linux rejects longer thread names.
        pthread_setname_np(pthread_self(), label_.substr(0, 15).c_str());
        loop();
    });
    threadId_ = thread_.get_id();
}

DispatchQueue::~DispatchQueue() {
    // The main queue owns no thread, so there is nothing to stop.
    if (isMain_) return;
    {
        std::lock_guard lock(mutex_);
        // loop() checks stopping_ only when work_ is empty, so queued jobs still run first;
        // delayed work not yet due is dropped.
        stopping_ = true;
        cv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

bool DispatchQueue::isCurrent() const {
    return isMain_ ? RunLoop::main().isMainThread() : std::this_thread::get_id() == threadId_;
}

void DispatchQueue::async(std::function<void()> work) {
    if (isMain_) {
        RunLoop::main().post(std::move(work));
        return;
    }
    // Notified under the lock: once the work has run, the queue may be destroyed at any moment.
    Job job{std::move(work), IdlingResources::shared().begin(idlingName_)};
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(job));
    cv_.notify_one();
}

void DispatchQueue::sync(const std::function<void()>& work) {
    // Run inline, since waiting here for a job queued behind the current one would never end.
    if (isCurrent()) {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    // The done flag and its mutex live on this frame, which stays alive because the caller blocks
    // until the job sets done.
    async([&] {
        work();
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

void DispatchQueue::asyncAfter(Duration delay, std::function<void()> work) {
    if (isMain_) {
        RunLoop::main().postAfter(delay, std::move(work));
        return;
    }
    // Under the virtual clock the main run loop keeps the delay and then submits the work here;
    // the lambda captures this, so the queue must outlive the delay.
    if (RunLoop::main().isVirtualClock()) {
        RunLoop::main().postAfter(delay, [this, work = std::move(work)]() mutable { async(std::move(work)); });
        return;
    }
    std::lock_guard lock(mutex_);
    delayed_.emplace(std::chrono::steady_clock::now() + delay, std::move(work));
    cv_.notify_one();
}

void DispatchQueue::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        // Due delayed work joins work_ with a fresh token, so it counts as outstanding only from
        // when it comes due.
        while (!delayed_.empty() && delayed_.begin()->first <= now) {
            work_.push_back({std::move(delayed_.begin()->second), IdlingResources::shared().begin(idlingName_)});
            delayed_.erase(delayed_.begin());
        }
        if (!work_.empty()) {
            Job job = std::move(work_.front());
            work_.pop_front();
            // The lock is dropped while the job runs so other threads, and the job itself, can
            // submit.
            lock.unlock();
            job.work();
            job = {};  // what the work captured goes before the job stops counting
            lock.lock();
            continue;
        }
        if (stopping_) return;
        if (delayed_.empty())
            cv_.wait(lock);
        else
            cv_.wait_until(lock, delayed_.begin()->first);
    }
}

}  // namespace platform
