#pragma once
// The server's clock: steady time plus an offset that tests move forward, so tokens and links
// expire without sleeping. Any thread.
#include <atomic>
#include <chrono>

namespace catalogserver {

class ServerClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // How far the clock may run ahead in all: ten years, far from the range of TimePoint.
    static constexpr long long maxOffsetSeconds = 10LL * 366 * 24 * 3600;

    TimePoint now() const { return std::chrono::steady_clock::now() + std::chrono::seconds(offsetSeconds_.load()); }

    // Moves the clock forward; false (and no change) when `seconds` is negative or the clock
    // would run more than maxOffsetSeconds ahead.
    bool advance(long long seconds) {
        if (seconds < 0) return false;
        auto current = offsetSeconds_.load();
        do {
            if (seconds > maxOffsetSeconds - current) return false;
        } while (!offsetSeconds_.compare_exchange_weak(current, current + seconds));
        return true;
    }

    long long offsetSeconds() const { return offsetSeconds_.load(); }

private:
    std::atomic<long long> offsetSeconds_{0};
};

}  // namespace catalogserver
