#pragma once
// Collects the completions of loader tasks, which arrive on the loader's delegate queue, and
// lets a test wait for them with a time-out (a missing completion fails instead of hanging).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/net/URLSession.h"
#include "platform/foundation/RunLoop.h"

struct LoaderOutcome {
    std::optional<platform::Data> data;
    std::optional<platform::HTTPURLResponse> response;
    std::optional<platform::Error> error;
    bool onMainThread = false;
};

class CompletionRecorder {
public:
    platform::DataTaskCompletion handler() {
        return [this](std::optional<platform::Data> data, std::optional<platform::HTTPURLResponse> response,
                      std::optional<platform::Error> error) {
            std::lock_guard lock(mutex_);
            outcomes_.push_back(
                {std::move(data), std::move(response), std::move(error), platform::RunLoop::main().isMainThread()});
            cv_.notify_all();
        };
    }
    // Waits until at least `count` completions arrived; false on time-out.
    bool waitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return outcomes_.size() >= count; });
    }
    std::vector<LoaderOutcome> outcomes() const {
        std::lock_guard lock(mutex_);
        return outcomes_;
    }
    LoaderOutcome first() const { return outcomes().at(0); }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<LoaderOutcome> outcomes_;
};
