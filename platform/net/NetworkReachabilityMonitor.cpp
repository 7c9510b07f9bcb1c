/*
 * Keeps monitors in a registry keyed by address so a notification's sender can be mapped back to a
 * live monitor. startNotifier() opens a nonblocking rtnetlink socket and an eventfd, subscribes to
 * condition changes, delivers a first reading and starts a thread in watch() that turns each burst
 * of route messages into one evaluate(). evaluate() compares readings under a mutex and hops to
 * the notification queue to store flags_ and post. stopNotifier() wakes the thread through the
 * eventfd, joins it and closes both descriptors; the destructor calls it.
 */
#include "platform/net/NetworkReachabilityMonitor.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/net/NetworkConditioner.h"

namespace platform {

namespace {

std::mutex registryMutex;
// Allocated once and never destroyed, so look-ups still work during static destruction; values are
// weak so the registry never keeps a monitor alive.
std::unordered_map<const void*, std::weak_ptr<NetworkReachabilityMonitor>>& registry() {  // GUARDED_BY(registryMutex)
    static auto* monitors = new std::unordered_map<const void*, std::weak_ptr<NetworkReachabilityMonitor>>();
    return *monitors;
}

constexpr unsigned kWatchedGroups =
    RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;

}  // namespace

std::shared_ptr<NetworkReachabilityMonitor> NetworkReachabilityMonitor::make(
    std::shared_ptr<NetworkReachability> reference, DispatchQueue& notificationQueue) {
    if (!reference) return nullptr;
    auto monitor = std::make_shared<NetworkReachabilityMonitor>(Token{}, std::move(reference), notificationQueue);
    std::lock_guard lock(registryMutex);
    registry()[monitor.get()] = monitor;
    return monitor;
}

std::shared_ptr<NetworkReachabilityMonitor> NetworkReachabilityMonitor::forDefaultRoute(
    DispatchQueue& notificationQueue) {
    return make(NetworkReachability::createForDefaultRoute(), notificationQueue);
}

std::shared_ptr<NetworkReachabilityMonitor> NetworkReachabilityMonitor::fromNotificationSender(const void* sender) {
    std::lock_guard lock(registryMutex);
    auto it = registry().find(sender);
    // An entry whose monitor has gone yields null through lock().
    return it == registry().end() ? nullptr : it->second.lock();
}

NetworkReachabilityMonitor::NetworkReachabilityMonitor(Token, std::shared_ptr<NetworkReachability> reference,
                                                       DispatchQueue& queue)
    : reference_(std::move(reference)), queue_(queue) {}

NetworkReachabilityMonitor::~NetworkReachabilityMonitor() {
    stopNotifier();
    std::lock_guard lock(registryMutex);
    // Removes its own entry only while that entry still points at an expired monitor.
    if (auto it = registry().find(this); it != registry().end() && it->second.expired()) registry().erase(it);
}

// Unreachable is checked first and WWAN wins over connection-required: reachable plus direct gives
// Wi-Fi, reachable plus connection-required without WWAN gives unavailable.
NetworkReachabilityMonitor::Connection NetworkReachabilityMonitor::connectionFor(NetworkReachabilityFlags flags) {
    if (!(flags & kNetworkReachabilityFlagsReachable)) return Connection::unavailable;
    if (flags & kNetworkReachabilityFlagsIsWWAN) return Connection::cellular;
    if (flags & kNetworkReachabilityFlagsConnectionRequired) return Connection::unavailable;
    return Connection::wifi;
}

const char* NetworkReachabilityMonitor::describe(Connection connection) {
    switch (connection) {
    case Connection::wifi: return "Wi-Fi";
    case Connection::cellular: return "cellular";
    case Connection::unavailable: break;
    }
    return "unavailable";
}

std::optional<std::string> NetworkReachabilityMonitor::startNotifier() {
    if (started_) return std::nullopt;
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return std::string("cannot open a route socket: ") + std::strerror(errno);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = kWatchedGroups;
    // Each failure closes what was opened and leaves started_ false, so startNotifier can be tried
    // again.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::string why = std::string("cannot watch the routing table: ") + std::strerror(errno);
        ::close(fd);
        return why;
    }
    int wakeup = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeup < 0) {
        std::string why = std::string("cannot make an event descriptor: ") + std::strerror(errno);
        ::close(fd);
        return why;
    }
    socket_ = fd;
    wakeup_ = wakeup;
    started_ = true;
    // Subscribed before the first reading, so that no change between the two goes unseen.
    std::weak_ptr<NetworkReachabilityMonitor> weak = weak_from_this();
    conditionObserver_ = NotificationCenter::defaultCenter().addObserver(
        NetworkConditioner::kNetworkConditionChangedNotification, nullptr, [weak](const Notification&) {
            // The weak capture keeps the observer from holding the monitor alive; a condition
            // switch evaluates on the switching thread.
            if (auto self = weak.lock()) self->evaluate(false);
        });
    // Forced, so the first reading is delivered even though there is nothing to compare it with.
    evaluate(true);
    // The thread captures this, so it must be joined before the monitor goes; the destructor does
    // that through stopNotifier.
    watcher_ = std::thread([this, fd, wakeup] { watch(fd, wakeup); });
    return std::nullopt;
}

void NetworkReachabilityMonitor::stopNotifier() {
    if (!started_) return;
    started_ = false;
    // The observer goes first so no later condition switch evaluates on a stopping monitor.
    conditionObserver_.reset();
    const std::uint64_t one = 1;
    // Making the eventfd readable returns the thread from poll, so the join below cannot block
    // forever.
    [[maybe_unused]] auto written = ::write(wakeup_, &one, sizeof one);
    if (watcher_.joinable()) watcher_.join();
    ::close(socket_);
    ::close(wakeup_);
    socket_ = wakeup_ = -1;
}

void NetworkReachabilityMonitor::evaluate(bool always) {
    // The mutex is needed because evaluate runs on the watcher thread, on any thread that switches
    // the condition and on the starting thread.
    std::lock_guard lock(evaluationMutex_);
    // Flags that cannot be read count as no network.
    const NetworkReachabilityFlags reading = reference_->flags().value_or(0);
    // lastReading_ starts empty, so even an unforced first evaluation delivers.
    if (!always && lastReading_ == reading) return;
    lastReading_ = reading;
    // flags_ is stored on the notification queue just before the post, so readers there see the
    // value the notification reports; a monitor gone by then delivers nothing.
    queue_.async([weak = weak_from_this(), reading] {
        auto self = weak.lock();
        if (!self) return;
        self->flags_.store(reading);
        NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, self.get());
    });
}

void NetworkReachabilityMonitor::watch(int socket, int wakeup) {
    std::vector<char> buffer(16 * 1024);
    for (;;) {
        pollfd fds[2] = {{socket, POLLIN, 0}, {wakeup, POLLIN, 0}};
        // No timeout; interruptions retry, any other error ends the thread without a report.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Activity on the eventfd means stop, even with route messages pending.
        if (fds[1].revents) return;
        if (!fds[0].revents) continue;
        // One reading for a whole burst of messages (a link going down removes many routes).
        // ENOBUFS means messages were lost; a reading covers them too.
        for (;;) {
            ssize_t n = ::recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
            // Drains until EAGAIN without parsing messages, since only the fact of a change
            // matters; any other error ends the thread.
            if (n > 0 || (n < 0 && (errno == EINTR || errno == ENOBUFS))) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
            break;
        }
        evaluate(false);
    }
}

}  // namespace platform
