#pragma once
// The server's clock: steady time plus an offset that tests move forward, so tokens and links
// expire without sleeping. Any thread.
#include <atomic>
#include <chrono>

namespace catalogserver {

class ServerClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    TimePoint now() const { return std::chrono::steady_clock::now() + std::chrono::seconds(offsetSeconds_.load()); }
    void advance(int seconds) { offsetSeconds_ += seconds; }

private:
    std::atomic<long long> offsetSeconds_ {0};
};

}  // namespace catalogserver
