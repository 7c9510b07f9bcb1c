#pragma once
// One request of a URLSession. Made suspended; resume() hands it to the loader. The
// completion runs once: with the response, with an error, or with URLErrorCode::cancelled
// after cancel(). Any thread may call.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"

namespace platform {

class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
public:
    enum class State { suspended, running, completed };

    void resume();
    void cancel();
    State state() const { return state_.load(); }
    const URLRequest& originalRequest() const { return request_; }
    std::uint64_t taskIdentifier() const { return id_; }

    // For the loader.
    URLSessionDataTask(std::weak_ptr<URLSessionLoader> loader, URLRequest request, DataTaskCompletion completion,
                       std::uint64_t id);
    void markCompleted() { state_.store(State::completed); }

private:
    std::weak_ptr<URLSessionLoader> loader_;
    const URLRequest request_;
    const std::uint64_t id_;
    std::mutex mutex_;
    DataTaskCompletion completion_;  // GUARDED_BY(mutex_), moved to the loader by resume()
    std::atomic<State> state_{State::suspended};
};

}  // namespace platform
