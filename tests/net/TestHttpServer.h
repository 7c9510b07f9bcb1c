#pragma once
// A small HTTP server on a free port for tests, stopped and joined when it goes out of scope.
#include <httplib.h>

#include <atomic>
#include <string>
#include <thread>

class TestHttpServer {
public:
    explicit TestHttpServer(std::string host = "127.0.0.1") : host_(std::move(host)) {
        server_.set_keep_alive_max_count(100000);
        server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++requests_;
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    ~TestHttpServer() { stop(); }

    httplib::Server& server() { return server_; }

    // Binds and serves; false when no port could be bound.
    bool start() {
        port_ = server_.bind_to_any_port(host_);
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
        return true;
    }
    void stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://" + host_ + ":" + std::to_string(port_) + path; }
    int requests() const { return requests_.load(); }

private:
    std::string host_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> requests_{0};
};
