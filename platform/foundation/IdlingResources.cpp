/*
 * Counts outstanding work by description in one process-wide registry. begin() bumps the count for
 * its text and returns a Token holding an iterator to that entry; releasing the token calls end(),
 * which decrements and erases the entry at zero. Each change bumps generation_ and wakes
 * waitForChange callers, which compare against the generation they last saw.
 */
#include "platform/foundation/IdlingResources.h"

namespace platform {

IdlingResources& IdlingResources::shared() {
    // Made with new and never deleted, so the registry is never destroyed while tokens remain.
    static IdlingResources* registry = new IdlingResources();
    return *registry;
}

IdlingResources::Token& IdlingResources::Token::operator=(Token&& other) noexcept {
    if (this != &other) {
        release();
        owner_ = other.owner_;
        // The moved-from token loses its owner, so only this one will call end() for the entry.
        entry_ = other.entry_;
        other.owner_ = nullptr;
    }
    return *this;
}

void IdlingResources::Token::release() {
    if (!owner_) return;
    IdlingResources* owner = owner_;
    owner_ = nullptr;
    owner->end(entry_);
}

IdlingResources::Token IdlingResources::begin(std::string_view description) {
    std::lock_guard lock(mutex_);
    auto it = outstanding_.find(description);
    // Repeated descriptions share one entry; three jobs on one queue give a count of 3.
    if (it == outstanding_.end()) it = outstanding_.emplace(std::string(description), 0).first;
    ++it->second;
    ++generation_;
    changed_.notify_all();
    return Token(this, it);
}

void IdlingResources::end(Counts::iterator entry) {
    std::lock_guard lock(mutex_);
    // Entries are erased only when their last token ends, so `entry` is still valid here.
    if (--entry->second == 0) outstanding_.erase(entry);
    ++generation_;
    changed_.notify_all();
}

bool IdlingResources::isIdle() const {
    std::lock_guard lock(mutex_);
    return outstanding_.empty();
}

std::string IdlingResources::describeOutstanding() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& [description, count] : outstanding_) {
        if (!out.empty()) out += ", ";
        out += description + " (" + std::to_string(count) + ")";
    }
    return out;
}

std::uint64_t IdlingResources::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

bool IdlingResources::waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    // Returns false when the deadline passes with the generation still equal to seen.
    return changed_.wait_until(lock, deadline, [&] { return generation_ != seen; });
}

}  // namespace platform
