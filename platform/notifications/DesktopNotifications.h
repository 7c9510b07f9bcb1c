#pragma once
// Desktop notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus, libdbus). Where the process has no
// session bus (DBUS_SESSION_BUS_ADDRESS unset) nothing is sent. Calls go out on a serial
// queue of their own, so the main thread never waits for the bus; each waits at most 2 s for
// its answer. Any thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct DesktopNotification {
    std::string appName;
    std::string summary;
    std::string body;
};

class DesktopNotifications {
public:
    static DesktopNotifications& shared();
    static bool sessionBusAvailable();

    // Sends the notification; `done` (on the queue) gets the id the service gave it, or
    // nothing when there is no bus, no service or no answer.
    void post(DesktopNotification notification, std::function<void(std::optional<std::uint32_t>)> done = {});

private:
    DesktopNotifications() = default;
};

}  // namespace platform
