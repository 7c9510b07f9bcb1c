#pragma once
// The default notification centre. Observers register by name, for any sender or for one
// sender; a post is delivered synchronously on the posting thread.
//
// Lifetime: a block observer lives as long as the ObserverToken returned for it; an object
// observer is held weakly and dropped as soon as its object is gone. A removed or dead
// observer is never called, and it no longer costs anything: posts look only at observers
// registered for their name.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

struct Notification {
    std::string name;
    const void* sender = nullptr;
    std::map<std::string, std::any> userInfo;
};

class NotificationCenter;

// Removes its observer when destroyed (or when remove() is called).
class ObserverToken {
public:
    ~ObserverToken();
    void remove();

private:
    friend class NotificationCenter;
    ObserverToken(NotificationCenter& center, std::uint64_t id) : center_(&center), id_(id) {}
    NotificationCenter* center_;
    std::uint64_t id_;
};

class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();
    NotificationCenter() = default;

    // `sender` null: every sender.
    [[nodiscard]] std::unique_ptr<ObserverToken> addObserver(std::string name, const void* sender,
                                                             std::function<void(const Notification&)> block);

    template <class T>
    void addObserver(const std::shared_ptr<T>& observer, void (T::*method)(const Notification&), std::string name,
                     const void* sender = nullptr) {
        std::weak_ptr<T> weak = observer;
        addEntry(std::move(name), sender, observer.get(), [weak, method](const Notification& n) {
            if (auto strong = weak.lock()) {
                ((*strong).*method)(n);
                return true;
            }
            return false;
        });
    }
    // Removes every registration of `observer` (for all names).
    void removeObserver(const void* observer);

    void post(std::string_view name, const void* sender = nullptr, std::map<std::string, std::any> userInfo = {});

    // Number of live registrations for `name` (dead weak observers are pruned by posts).
    size_t observerCount(std::string_view name) const;

private:
    friend class ObserverToken;
    // The callback returns false when its target is gone, which drops the registration.
    using Callback = std::function<bool(const Notification&)>;
    struct Entry {
        std::uint64_t id;
        const void* sender;
        const void* owner;
        std::shared_ptr<Callback> callback;
    };
    std::uint64_t addEntry(std::string name, const void* sender, const void* owner, Callback callback);
    void removeId(std::uint64_t id);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::vector<Entry>> byName_;  // GUARDED_BY(mutex_)
    std::uint64_t nextId_ = 1;                                    // GUARDED_BY(mutex_)
};

}  // namespace platform
