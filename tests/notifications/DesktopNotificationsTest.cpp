// Desktop notifications over a session bus of the test's own (dbus-daemon), with a
// notification service on it that answers Notify as a desktop's would and notes what it got.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/notifications/DesktopNotifications.h"
#include "tests/support/TemporaryFolder.h"

// environ is passed to posix_spawnp so that dbus-daemon inherits the test's environment.
extern char** environ;

using namespace platform;

namespace {

// Runs a private dbus-daemon as a child process that listens on a socket in the given folder;
// address() stays empty if the pipe or the spawn fails, and the test takes that as its cue to
// skip.
class SessionBus {
public:
    explicit SessionBus(const std::filesystem::path& dir) {
        int out[2];
        if (::pipe(out) != 0) return;
        std::string listen = "--address=unix:path=" + (dir / "bus").string();
        std::vector<char*> argv = {const_cast<char*>("dbus-daemon"),
                                   const_cast<char*>("--session"),
                                   const_cast<char*>("--nofork"),
                                   const_cast<char*>("--print-address=1"),
                                   listen.data(),
                                   nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // With --print-address=1 the daemon writes its address to stdout, so the child's stdout
        // becomes the pipe's write end, and the child closes the read end it does not use.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent closed its own write end just before, so if the daemon dies before printing,
        // read returns 0 and does not block. The address is read one byte at a time up to the
        // first newline.
        char c;
        while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        ::close(out[0]);
    }
    // SIGTERM and then waitpid, so the daemon is reaped and does not outlive the test.
    ~SessionBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// Owns org.freedesktop.Notifications on the bus and answers each Notify with id 42.
class NotificationServer {
public:
    // The serving thread starts only after the connection registers and becomes primary owner of
    // the name. DO_NOT_QUEUE makes the request fail at once if another owner holds the name, so
    // ready() is false in that case.
    explicit NotificationServer(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        bus_ = dbus_connection_open_private(address.c_str(), &error);
        if (bus_ && dbus_bus_register(bus_, &error) &&
            dbus_bus_request_name(bus_, "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            thread_ = std::thread([this] { serve(); });
        dbus_error_free(&error);
    }
    // serve checks stop_ between read_write waits of at most 50 ms, so the join returns soon after
    // the flag is set; the connection is closed only after the thread has finished using it.
    ~NotificationServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (bus_) {
            dbus_connection_close(bus_);
            dbus_connection_unref(bus_);
        }
    }
    bool ready() const { return thread_.joinable(); }
    // Waits up to 10 seconds for the first Notify and returns what has arrived, which is an empty
    // string on timeout.
    std::string received() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !received_.empty(); });
        return received_;
    }

private:
    void serve() {
        // dbus_connection_read_write returns false once the connection is no longer connected, and
        // that also ends the loop.
        while (!stop_ && dbus_connection_read_write(bus_, 50)) {
            while (DBusMessage* message = dbus_connection_pop_message(bus_)) {
                if (dbus_message_is_method_call(message, "org.freedesktop.Notifications", "Notify")) {
                    // Only the first five Notify arguments are read, in their order: app name,
                    // replaces id, icon, summary and body. Anything after them is ignored.
                    const char *app, *icon, *summary, *body;
                    dbus_uint32_t replaces;
                    DBusMessageIter args;
                    dbus_message_iter_init(message, &args);
                    dbus_message_iter_get_basic(&args, &app);
                    dbus_message_iter_next(&args);
                    dbus_message_iter_get_basic(&args, &replaces);
                    dbus_message_iter_next(&args);
                    dbus_message_iter_get_basic(&args, &icon);
                    dbus_message_iter_next(&args);
                    dbus_message_iter_get_basic(&args, &summary);
                    dbus_message_iter_next(&args);
                    dbus_message_iter_get_basic(&args, &body);
                    DBusMessage* reply = dbus_message_new_method_return(message);
                    dbus_uint32_t id = 42;
                    dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
                    dbus_connection_send(bus_, reply, nullptr);
                    dbus_connection_flush(bus_);
                    dbus_message_unref(reply);
                    std::lock_guard lock(mutex_);
                    // Joins app, summary and body with '|', which is the form the test compares
                    // against.
                    received_ = std::string(app) + "|" + summary + "|" + body;
                    changed_.notify_all();
                }
                dbus_message_unref(message);
            }
        }
    }
    DBusConnection* bus_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string received_;  // GUARDED_BY(mutex_)
};

// Posts through the shared DesktopNotifications and waits up to 10 seconds for its callback. The
// result is empty if the callback gives no id or never comes.
std::optional<std::uint32_t> postAndWait(const DesktopNotification& notification) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<std::uint32_t> id;
    DesktopNotifications::shared().post(notification, [&](std::optional<std::uint32_t> given) {
        std::lock_guard lock(mutex);
        id = given;
        finished = true;
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; });
    return id;
}

TEST(DesktopNotifications, NotifyReachesTheDesktopsServiceOnTheSessionBus) {
    testsupport::TemporaryFolder dir("dbus");
    SessionBus bus(dir.path());
    // Skips rather than fails on machines where dbus-daemon is missing or will not start.
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    NotificationServer server(bus.address());
    ASSERT_TRUE(server.ready());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    // The setenv above points DesktopNotifications at the private bus, and 42 is the fixed id that
    // the server replies with.
    EXPECT_EQ(postAndWait({"Velmora", "Lap record [modified]", "1:58.3 at Spa"}), 42u);
    EXPECT_EQ(server.received(), "Velmora|Lap record [modified]|1:58.3 at Spa");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(DesktopNotifications, NothingIsSentWithoutASessionBus) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // With the variable unset, no bus is reported, and post still calls back, with no id.
    EXPECT_FALSE(DesktopNotifications::sessionBusAvailable());
    EXPECT_EQ(postAndWait({"Velmora", "Lap record", ""}), std::nullopt);
}

}  // namespace
