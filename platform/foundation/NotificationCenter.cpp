/*
 * Keeps callbacks grouped by notification name. Each entry holds an id, an optional sender filter,
 * an owner pointer for object observers, and a shared callback. Block observers are dropped
 * through their ObserverToken via removeId. Object observers are dropped by removeObserver(owner),
 * or when their callback reports during a post that its target is gone. post snapshots the
 * matching callbacks under the lock, then calls them without it.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

ObserverToken::~ObserverToken() { remove(); }

// Clearing center_ turns a second remove() and the destructor's call into no-ops.
void ObserverToken::remove() {
    if (center_) center_->removeId(id_);
    center_ = nullptr;
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

std::uint64_t NotificationCenter::addEntry(std::string name, const void* sender, const void* owner, Callback callback) {
    std::lock_guard lock(mutex_);
    const auto id = nextId_++;
    // The callback is shared so that a post can keep calling its copy even if the entry is erased
    // during delivery.
    byName_[std::move(name)].push_back(Entry{id, sender, owner, std::make_shared<Callback>(std::move(callback))});
    return id;
}

std::unique_ptr<ObserverToken> NotificationCenter::addObserver(std::string name, const void* sender,
                                                               std::function<void(const Notification&)> block) {
    // Block callbacks always return true; only the token removes them.
    const auto id = addEntry(std::move(name), sender, nullptr, [block = std::move(block)](const Notification& n) {
        block(n);
        return true;
    });
    return std::unique_ptr<ObserverToken>(new ObserverToken(*this, id));
}

void NotificationCenter::removeId(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    // Ids are unique, so the search stops at the first match. A name whose list empties is erased,
    // and the function returns at once because it was erased.
    for (auto it = byName_.begin(); it != byName_.end(); ++it) {
        auto& v = it->second;
        auto e = std::find_if(v.begin(), v.end(), [&](const Entry& en) { return en.id == id; });
        if (e != v.end()) {
            v.erase(e);
            if (v.empty()) byName_.erase(it);
            return;
        }
    }
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard lock(mutex_);
    for (auto it = byName_.begin(); it != byName_.end();) {
        auto& v = it->second;
        // Matches entries by owner pointer, across all names.
        v.erase(std::remove_if(v.begin(), v.end(), [&](const Entry& e) { return e.owner == observer; }), v.end());
        it = v.empty() ? byName_.erase(it) : std::next(it);
    }
}

void NotificationCenter::post(std::string_view name, const void* sender, std::map<std::string, std::any> userInfo) {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Callback>>> targets;
    {
        std::lock_guard lock(mutex_);
        auto it = byName_.find(std::string(name));
        if (it == byName_.end()) return;
        for (const auto& e : it->second)
            if (!e.sender || e.sender == sender) targets.emplace_back(e.id, e.callback);
    }
    // An observer added while this post runs is not in targets and is not called by it.
    const Notification n{std::string(name), sender, std::move(userInfo)};
    // Called outside the lock: an observer may post, add or remove observers.
    for (auto& [id, callback] : targets)
        if (!(*callback)(n)) removeId(id);
}

size_t NotificationCenter::observerCount(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = byName_.find(std::string(name));
    // Includes expired weak observers until a post prunes them.
    return it == byName_.end() ? 0 : it->second.size();
}

}  // namespace platform
