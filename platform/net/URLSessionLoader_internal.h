#pragma once
// The loader thread behind URLSession: owns the curl multi handle and every easy handle.
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/net/URLSession.h"

namespace platform {

class URLSessionLoader : public std::enable_shared_from_this<URLSessionLoader> {
public:
    URLSessionLoader(const URLSessionConfiguration& configuration, DispatchQueue& delegateQueue);
    ~URLSessionLoader();

    // Any thread.
    void start(const std::shared_ptr<URLSessionDataTask>& task, DataTaskCompletion completion);
    void cancel(std::uint64_t taskId);
    // Ends every transfer under way with URLErrorCode::networkConnectionLost.
    void loseActiveTransfers();
    void deliver(DataTaskCompletion completion, std::optional<Data> data, std::optional<HTTPURLResponse> response,
                 std::optional<Error> error);
    // Joins the thread and frees every transfer (their completions never run).
    void shutdown();
    std::uint64_t nextTaskId() { return nextTaskId_++; }
    URLSession::Statistics statistics() const;

    struct Transfer;

private:
    void run();
    void begin(std::unique_ptr<Transfer> transfer);
    void finish(Transfer* transfer, std::optional<Error> error);
    void expireIdleTransfers();
    long nextWaitMillis();

    DispatchQueue& delegateQueue_;
    const long lowSpeedLimit_;
    const long lowSpeedTimeSeconds_;
    CURLM* multi_ = nullptr;  // loader thread only (curl_multi_wakeup excepted)
    std::thread thread_;
    std::atomic<std::uint64_t> nextTaskId_{1};

    mutable std::mutex mutex_;
    std::deque<std::unique_ptr<Transfer>> pendingStarts_;  // GUARDED_BY(mutex_)
    std::vector<std::uint64_t> pendingCancels_;            // GUARDED_BY(mutex_)
    bool stopping_ = false;                                // GUARDED_BY(mutex_)
    bool losingActive_ = false;                            // GUARDED_BY(mutex_)
    URLSession::Statistics statistics_;                    // GUARDED_BY(mutex_)

    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> active_;  // loader thread only
};

}  // namespace platform
