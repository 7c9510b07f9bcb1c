#pragma once
// The service's state in one SQLite file: registered devices, pushes kept for devices that are
// away, and attribution events. Every method may be called from any thread (one lock).
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace pushservice {

struct Device {
    std::string token;
    std::string app;
    std::string name;
};

struct QueuedPush {
    int64_t id = 0;
    std::string device;
    std::string payload;  // compact JSON
    int64_t expiresAt = 0;
};

struct AttributionEvent {
    int64_t id = 0;
    std::string appToken;
    std::string kind;          // "install", "session" or "conversion"
    std::optional<int> value;  // the conversion value
    int64_t time = 0;          // seconds since the epoch
};

class PushStore {
public:
    PushStore() = default;
    ~PushStore();
    PushStore(const PushStore&) = delete;
    PushStore& operator=(const PushStore&) = delete;

    // Opens (creating when missing) the database file. False with a reason on failure.
    bool open(const std::filesystem::path& file, std::string* error);

    bool addDevice(const Device& device);
    std::optional<Device> device(const std::string& token);
    // Forgets the device and every push kept for it; false when it was not known.
    bool removeDevice(const std::string& token);
    std::vector<std::string> devicesOf(const std::string& app);

    // Keeps a push for `device`; when more than `maxPerDevice` wait, the oldest are dropped.
    bool enqueue(const std::string& device, const std::string& payload, int64_t expiresAt, int maxPerDevice);
    // Takes the oldest unexpired push of `device` out of the queue (expired ones are removed).
    std::optional<QueuedPush> takeNext(const std::string& device, int64_t now);
    // Returns a push taken by takeNext that could not be written to its stream.
    void putBack(const QueuedPush& push);
    int queuedCount(const std::string& device);

    std::optional<int64_t> addEvent(const AttributionEvent& event);
    std::vector<AttributionEvent> events(const std::string& appToken);

private:
    bool execLocked(const char* sql);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;  // GUARDED_BY(mutex_)
};

}  // namespace pushservice
