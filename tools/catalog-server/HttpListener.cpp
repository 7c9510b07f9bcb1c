#include "tools/catalog-server/HttpListener.h"

#include <sys/socket.h>

#include <chrono>

namespace catalogserver {

bool HttpListener::start(const std::string& host, int port, bool refusing) {
    std::lock_guard lock(mutex_);
    if (started_) return false;
    host_ = host;
    if (!listenLocked(port, 1)) return false;
    started_ = true;
    if (refusing) unlistenLocked();
    return true;
}

void HttpListener::setLimits(const ConnectionLimits& limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
}

void HttpListener::stop() {
    std::lock_guard lock(mutex_);
    if (listening_) unlistenLocked();
    started_ = false;
}

void HttpListener::setRefusing(bool refusing) {
    std::lock_guard lock(mutex_);
    if (!started_) return;
    if (refusing && listening_)
        unlistenLocked();
    else if (!refusing && !listening_)
        listenLocked(port_.load(), 100);
}

std::string HttpListener::host() const {
    std::lock_guard lock(mutex_);
    return host_;
}

std::string HttpListener::baseUrl() const {
    auto address = host();
    if (address == "0.0.0.0" || address.empty()) address = "127.0.0.1";
    if (address.find(':') != std::string::npos) address = "[" + address + "]";
    return "http://" + address + ":" + std::to_string(port());
}

bool HttpListener::listenLocked(int port, int attempts) {
    auto server = std::make_unique<GatedServer>(limits_, rejections_);
    configure_(*server);
    // httplib's default socket options add SO_REUSEPORT, which would let a second server share
    // the port; and it listens with a backlog of 5, too short for a client that opens dozens of
    // connections at once (the rest would wait for SYN retransmits). The listening socket is
    // kept here to widen the backlog once bound.
    int listeningSocket = -1;
    server->set_socket_options([&listeningSocket](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listeningSocket = socket;
    });
    int bound = -1;
    if (port == 0) {
        bound = server->bind_to_any_port(host_);
    } else {
        for (int attempt = 0; attempt < attempts && bound < 0; ++attempt) {
            if (server->bind_to_port(host_, port))
                bound = port;
            else if (attempt + 1 < attempts)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (bound <= 0) return false;
    ::listen(listeningSocket, SOMAXCONN);
    auto* raw = server.get();
    auto exited = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([raw, exited] {
        raw->listen_after_bind();
        *exited = true;
    });
    while (!raw->is_running() && !*exited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (*exited) {
        thread_.join();
        return false;
    }
    http_ = std::move(server);
    port_ = bound;
    listening_ = true;
    return true;
}

void HttpListener::unlistenLocked() {
    http_->stop();
    thread_.join();
    http_.reset();
    listening_ = false;
}

}  // namespace catalogserver
