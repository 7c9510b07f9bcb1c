#pragma once
// The listening side of the catalog server: binds host:port, runs the HTTP server on its own
// threads (a listener, the connection gate and a pool of workers; see GatedServer.h), and stops
// listening and listens again on the same port on demand (the refuseConnections switch). Routes
// are installed by the `configure` callback each time a server is created.
//
// Threads: any thread except a worker may call every method (stopping joins the workers).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "tools/catalog-server/GatedServer.h"
#include "tools/catalog-server/ConnectionLimits.h"

namespace catalogserver {

class HttpListener {
public:
    using Configure = std::function<void(httplib::Server& server)>;

    HttpListener(Configure configure, GatedServer::RejectionLog rejections)
        : configure_(std::move(configure)), rejections_(std::move(rejections)) {}
    ~HttpListener() { stop(); }
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Takes effect the next time the listener starts listening.
    void setLimits(const ConnectionLimits& limits);

    // Binds (port 0 picks a free port); when `refusing`, closes the socket again at once but
    // keeps the port. False when the address cannot be bound or the listener already runs.
    bool start(const std::string& host, int port, bool refusing);
    // Stops listening, finishes the requests in progress and joins every thread. Idempotent.
    void stop();
    // Stops listening (connections are refused) or listens again on the same port.
    void setRefusing(bool refusing);

    int port() const { return port_.load(); }
    std::string host() const;
    // "http://127.0.0.1:PORT" (a wildcard host is reached through loopback).
    std::string baseUrl() const;

private:
    bool listenLocked(int port, int attempts);
    void unlistenLocked();

    const Configure configure_;
    const GatedServer::RejectionLog rejections_;
    mutable std::mutex mutex_;
    ConnectionLimits limits_;            // GUARDED_BY(mutex_)
    std::unique_ptr<GatedServer> http_;  // GUARDED_BY(mutex_)
    std::thread thread_;                 // GUARDED_BY(mutex_)
    std::string host_;                   // GUARDED_BY(mutex_)
    bool started_ = false;               // GUARDED_BY(mutex_)
    bool listening_ = false;             // GUARDED_BY(mutex_)
    std::atomic<int> port_{0};
};

}  // namespace catalogserver
