/*
 * Shows desktop notifications by calling Notify on the freedesktop notification service over a
 * private session-bus connection. post() first checks for a session bus address, then runs the
 * blocking call as a task on one dedicated queue. connection() and notify() are reached only from
 * those tasks, so the static connection state is touched only through that queue. The callback
 * gets the id the server returned, or nullopt on any failure.
 */
#include "platform/notifications/DesktopNotifications.h"

#include <dbus/dbus.h>

#include <cstdlib>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"

namespace platform {

namespace {

DispatchQueue& queue() {
    // Allocated once and never freed, so the queue is never destroyed during static teardown.
    static DispatchQueue* q = new DispatchQueue("velmora.desktop-notifications");
    return *q;
}

// The queue's one connection, opened on first use and again after it was lost (the bus
// address may change between tests).
DBusConnection* connection() {
    static DBusConnection* bus = nullptr;
    // The address the current connection was opened on.
    static std::string address;
    const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Drops the connection when it is disconnected, the variable is unset, or the address changed;
    // from address A to B the A connection is closed here and a new one opened below.
    if (bus && (!dbus_connection_get_is_connected(bus) || !now || address != now)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    // An unset or empty address leaves no connection, so notify() returns nullopt.
    if (!bus && now && *now) {
        DBusError error;
        dbus_error_init(&error);
        // A private connection must be closed before its last unref, as the code above does.
        bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        if (bus) {
            // Keeps libdbus from exiting the process when the bus goes away.
            dbus_connection_set_exit_on_disconnect(bus, FALSE);
            address = now;
        } else {
            log(std::string("desktop notifications: no session bus: ") + (error.message ? error.message : ""));
        }
        dbus_error_free(&error);
    }
    return bus;
}

std::optional<std::uint32_t> notify(const DesktopNotification& n) {
    DBusConnection* bus = connection();
    if (!bus) return std::nullopt;
    DBusMessage* message = dbus_message_new_method_call(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify");
    if (!message) return std::nullopt;
    const char* appName = n.appName.c_str();
    // Zero asks for a new notification, not a replacement; a timeout of -1 leaves the expiry to
    // the server.
    dbus_uint32_t replaces = 0;
    const char* icon = "";
    const char* summary = n.summary.c_str();
    const char* body = n.body.c_str();
    dbus_int32_t timeout = -1;
    DBusMessageIter args, actions, hints;
    dbus_message_iter_init_append(message, &args);
    // Arguments follow Notify's signature: app name, replaces id, icon, summary, body, an empty
    // actions array, an empty hints dictionary, timeout.
    bool ok = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &appName) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body) &&
              dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
              dbus_message_iter_close_container(&args, &actions) &&
              dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
              dbus_message_iter_close_container(&args, &hints) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &timeout);
    std::optional<std::uint32_t> id;
    if (ok) {
        DBusError error;
        dbus_error_init(&error);
        // Blocks this queue for at most 2000 ms waiting for the reply.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, message, 2000, &error);
        if (reply) {
            dbus_uint32_t value = 0;
            if (dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &value, DBUS_TYPE_INVALID)) id = value;
            dbus_message_unref(reply);
        }
        // The error may come from the call itself or from reading the reply's id.
        if (dbus_error_is_set(&error))
            log(std::string("desktop notifications: ") + (error.message ? error.message : "no answer"));
        dbus_error_free(&error);
    }
    dbus_message_unref(message);
    return id;
}

}  // namespace

DesktopNotifications& DesktopNotifications::shared() {
    static DesktopNotifications* instance = new DesktopNotifications();
    return *instance;
}

bool DesktopNotifications::sessionBusAvailable() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

void DesktopNotifications::post(DesktopNotification notification,
                                std::function<void(std::optional<std::uint32_t>)> done) {
    // With no bus address, done runs at once on the caller's thread.
    if (!sessionBusAvailable()) {
        if (done) done(std::nullopt);
        return;
    }
    queue().async([n = std::move(notification), done = std::move(done)] {
        auto id = notify(n);
        if (done) done(id);
    });
}

}  // namespace platform
