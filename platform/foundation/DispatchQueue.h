#pragma once
// Dispatch queues. DispatchQueue::main() runs work on the main run loop; a queue made with a
// label is a serial queue with a thread of its own, running its work one piece at a time in
// the order it was submitted.
//
// sync() waits for the work to run on the queue. A serial queue never waits for the main
// thread, so the main thread may enter one with sync() while that queue posts work back to
// the main queue with async(): the posts simply wait in the main queue.
//
// Each job on a serial queue counts as outstanding work with IdlingResources from the moment
// it is submitted until it has run.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/IdlingResources.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

class DispatchQueue {
public:
    static DispatchQueue& main();
    explicit DispatchQueue(std::string label);
    // Runs the work already submitted, then stops the thread.
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return label_; }
    void async(std::function<void()> work);
    // Runs `work` on the queue and returns when it has run. Called on the queue itself, it
    // runs the work at once (a serial queue cannot wait for itself).
    void sync(const std::function<void()>& work);
    // Under the virtual clock the delay is measured on the main run loop's clock.
    void asyncAfter(Duration delay, std::function<void()> work);
    bool isCurrent() const;

private:
    struct MainTag {};
    explicit DispatchQueue(MainTag);
    void loop();
    struct Job {
        std::function<void()> work;
        IdlingResources::Token outstanding;
    };

    const bool isMain_;
    std::string label_;
    std::mutex mutex_;
    std::condition_variable cv_;
    const std::string idlingName_;  // "job on serial queue <label>"
    std::deque<Job> work_;          // GUARDED_BY(mutex_)
    bool stopping_ = false;         // GUARDED_BY(mutex_)
    std::thread thread_;
    std::thread::id threadId_;
    std::multimap<TimePoint, std::function<void()>> delayed_;  // GUARDED_BY(mutex_), real clock only
};

}  // namespace platform
