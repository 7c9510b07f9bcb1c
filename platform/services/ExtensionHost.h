#pragma once
// The notification extension host: what the phone platform does around a notification service
// extension. It creates the extension's principal class, hands it each incoming request on the
// main run loop, one at a time, delivers what the content handler receives, and calls
// serviceExtensionTimeWillExpire when the time allowed for a request runs out. When the
// extension has still delivered nothing after that call, the original content is delivered, as
// the platform would show it unchanged. A handler called more than once for one request
// delivers once.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/services/NotificationServiceExtension.h"

namespace platform {

// Principal classes by name, registered by the extension program before extensionMain.
class ExtensionClassRegistry {
public:
    using Factory = std::function<std::unique_ptr<NotificationServiceExtension>()>;
    static ExtensionClassRegistry& shared();
    void registerClass(std::string name, Factory factory);
    std::unique_ptr<NotificationServiceExtension> make(const std::string& name) const;

private:
    std::map<std::string, Factory> factories_;
};

// The NSExtension part of an extension's Info.plist.
struct ExtensionInfo {
    std::string principalClass;
    std::string pointIdentifier;
    static constexpr const char* kNotificationServicePoint = "com.apple.usernotifications.service";
    static std::optional<ExtensionInfo> read(const std::filesystem::path& plist, std::string* error);
};

// Main thread only.
class ExtensionHost {
public:
    using Delivery = std::function<void(const NotificationRequest&, const NotificationContent&)>;
    ExtensionHost(std::unique_ptr<NotificationServiceExtension> extension, Duration timeLimit, Delivery delivery);
    ~ExtensionHost();

    void receive(NotificationRequest request);
    // No request waiting or in progress.
    bool idle() const { return !current_ && queue_.empty(); }

private:
    struct Current;
    void startNext();
    void deliver(std::uint64_t serial, const NotificationContent& content);
    void expire(std::uint64_t serial);

    std::unique_ptr<NotificationServiceExtension> extension_;
    Duration timeLimit_;
    Delivery delivery_;
    std::deque<NotificationRequest> queue_;
    std::unique_ptr<Current> current_;
    std::uint64_t nextSerial_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The extension program's entry point after it registered its principal class. Reads the
// Info.plist beside the executable (or --info PATH), then notification requests as JSON objects
// from standard input (see JsonObjectStream), and writes each delivered content as one JSON line
// on standard output. A request that cannot be used is named on standard error and reading goes
// on; the exit status is then 1.
// --time-limit SECONDS (or VELMORA_EXTENSION_TIME_LIMIT) sets the time per request; 30 s by default.
int extensionMain(int argc, char** argv);

}  // namespace platform
