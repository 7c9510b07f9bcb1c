#pragma once
// Idling resources: the real work the process has outstanding, counted by whoever starts it
// (the HTTP loader for requests in flight, serial queues for their jobs, the main run loop for
// work posted to it from other threads), so that a host on the virtual clock can let time move
// on only once that work is done, and say what it still waits for.
//
// A piece of work is outstanding while the Token returned by begin() lives; each kind of work
// is named by a short description ("job on serial queue velmora.urlsession") and counted.
// Threads: any thread. Tokens may be released on another thread than the one that took them.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class IdlingResources {
    using Counts = std::map<std::string, int, std::less<>>;

public:
    // The process-wide registry (never destroyed: tokens may outlive static destruction).
    static IdlingResources& shared();

    // Marks one piece of work outstanding until it is released or destroyed. Move-only.
    class Token {
    public:
        Token() = default;
        Token(Token&& other) noexcept : owner_(other.owner_), entry_(other.entry_) { other.owner_ = nullptr; }
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() { release(); }
        void release();
        bool isActive() const { return owner_ != nullptr; }

    private:
        friend class IdlingResources;
        Token(IdlingResources* owner, Counts::iterator entry) : owner_(owner), entry_(entry) {}
        IdlingResources* owner_ = nullptr;
        Counts::iterator entry_;
    };

    [[nodiscard]] Token begin(std::string_view description);

    bool isIdle() const;
    // What is outstanding, one "description (count)" per kind, joined by ", "; empty when idle.
    std::string describeOutstanding() const;
    // Changes whenever work begins or ends.
    std::uint64_t generation() const;
    // Waits (real time) until the generation differs from `seen` or `deadline` passes; true
    // when it changed.
    bool waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline) const;

    IdlingResources() = default;
    IdlingResources(const IdlingResources&) = delete;
    IdlingResources& operator=(const IdlingResources&) = delete;

private:
    void end(Counts::iterator entry);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Counts outstanding_;            // GUARDED_BY(mutex_); entries with a count of zero are erased
    std::uint64_t generation_ = 0;  // GUARDED_BY(mutex_)
};

}  // namespace platform
