#pragma once
// A thread-safe in-memory cache with a count limit and a total-cost limit (0: no limit).
// When a limit is passed, the least recently used entries go first; the cost limit may change. A cache made with
// EvictionOnMemoryPressure::yes also empties itself whenever MemoryPressure reports.
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/foundation/MemoryPressure.h"

namespace platform {

enum class EvictionOnMemoryPressure { no, yes };

template <class Key, class Value, class Hash = std::hash<Key>>
class MemoryCache {
public:
    explicit MemoryCache(std::size_t countLimit = 0, std::size_t totalCostLimit = 0,
                         EvictionOnMemoryPressure onPressure = EvictionOnMemoryPressure::no)
        : countLimit_(countLimit), costLimit_(totalCostLimit) {
        if (onPressure == EvictionOnMemoryPressure::yes)
            pressureObserver_ = MemoryPressure::shared().addObserver([this] { removeAllObjects(); });
    }
    ~MemoryCache() {
        if (pressureObserver_) MemoryPressure::shared().removeObserver(pressureObserver_);
    }
    MemoryCache(const MemoryCache&) = delete;
    MemoryCache& operator=(const MemoryCache&) = delete;

    std::optional<Value> object(const Key& key) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->value;
    }

    void setObject(const Key& key, Value value, std::size_t cost = 0) {
        std::lock_guard lock(mutex_);
        if (auto it = index_.find(key); it != index_.end()) eraseLocked(it->second);
        order_.push_front(Entry{key, std::move(value), cost});
        index_.emplace(key, order_.begin());
        totalCost_ += cost;
        while (!order_.empty() &&
               ((countLimit_ && order_.size() > countLimit_) || (costLimit_ && totalCost_ > costLimit_)))
            eraseLocked(std::prev(order_.end()));
    }

    void removeObject(const Key& key) {
        std::lock_guard lock(mutex_);
        if (auto it = index_.find(key); it != index_.end()) eraseLocked(it->second);
    }

    void removeAllObjects() {
        std::lock_guard lock(mutex_);
        order_.clear();
        index_.clear();
        totalCost_ = 0;
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return order_.size();
    }
    std::size_t totalCostLimit() const {
        std::lock_guard lock(mutex_);
        return costLimit_;
    }
    // A new cost limit (0: none); a lower one evicts the least recently used entries at once.
    void setTotalCostLimit(std::size_t limit) {
        std::lock_guard lock(mutex_);
        costLimit_ = limit;
        while (!order_.empty() && costLimit_ && totalCost_ > costLimit_) eraseLocked(std::prev(order_.end()));
    }
    std::size_t totalCost() const {
        std::lock_guard lock(mutex_);
        return totalCost_;
    }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost;
    };
    using Iterator = typename std::list<Entry>::iterator;
    void eraseLocked(Iterator it) {
        totalCost_ -= it->cost;
        index_.erase(it->key);
        order_.erase(it);
    }

    const std::size_t countLimit_;
    std::size_t costLimit_;  // GUARDED_BY(mutex_)
    mutable std::mutex mutex_;
    std::list<Entry> order_;                         // GUARDED_BY(mutex_), most recent first
    std::unordered_map<Key, Iterator, Hash> index_;  // GUARDED_BY(mutex_)
    std::size_t totalCost_ = 0;                      // GUARDED_BY(mutex_)
    MemoryPressure::ObserverId pressureObserver_ = 0;
};

}  // namespace platform
