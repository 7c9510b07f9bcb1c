#pragma once
// The local push and attribution service over HTTP (JSON in and out):
//   POST /v1/devices             {"app", "name"} -> 201 {"deviceToken"}
//   DELETE /v1/devices/self      Authorization: Bearer <deviceToken>; forgets the device and its
//                                kept pushes -> 204
//   GET  /v1/stream              Authorization: Bearer <deviceToken>; Server-Sent Events, one
//                                "push" event per push (id: its number, data: its payload)
//   POST /v1/pushes              Authorization: Bearer <publisherSecret>;
//                                {"app", "device"?, "payload"} -> 200 {"devices", "connected"}
//   POST /v1/attribution/events  {"appToken", "kind", "value"?} -> 201 {"id", "time"}
//   GET  /v1/attribution/events?appToken=T  Authorization: Bearer <publisherSecret>
//                                -> 200 {"appToken", "events": [{"id", "kind", "value"?, "time"}]}
// Errors answer with their HTTP status and {"error": code, "reason": text}.
//
// Every push is kept in the store until a stream of its device has written it, so a device
// that is away gets it when it connects again, once. Threads: construct, start and stop from
// one thread; requests run on the server's own workers.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "tools/push-service/PushSettings.h"
#include "tools/push-service/PushStore.h"

namespace pushservice {

class PushService {
public:
    // Seconds since the epoch; tests move it to expire kept pushes.
    using Clock = std::function<int64_t()>;

    PushService(std::filesystem::path stateDir, PushSettings settings, Clock clock = {});
    ~PushService();
    PushService(const PushService&) = delete;
    PushService& operator=(const PushService&) = delete;

    // Opens the state (stateDir/push-service.sqlite) and listens; port 0 picks a free port.
    bool start(const std::string& host, int port, std::string* error);
    // Ends every open stream, finishes the requests in progress and closes the state. Idempotent.
    void stop();

    int port() const { return port_; }
    std::string baseUrl() const;
    // One line per request ("POST /v1/pushes 200"); never carries a token or a secret.
    void setRequestLog(std::function<void(const std::string&)> log) { requestLog_ = std::move(log); }

private:
    struct Stream;

    void installRoutes(httplib::Server& server);
    void registerDevice(const httplib::Request& req, httplib::Response& res);
    void removeDevice(const httplib::Request& req, httplib::Response& res);
    void openStream(const httplib::Request& req, httplib::Response& res);
    void sendPush(const httplib::Request& req, httplib::Response& res);
    void recordEvent(const httplib::Request& req, httplib::Response& res);
    void listEvents(const httplib::Request& req, httplib::Response& res);

    bool pump(Stream& stream, httplib::DataSink& sink);
    bool publisherAllowed(const httplib::Request& req) const;
    int64_t now() const;

    const std::filesystem::path stateDir_;
    const PushSettings settings_;
    const Clock clock_;
    std::function<void(const std::string&)> requestLog_;
    PushStore store_;

    std::mutex hubMutex_;
    std::condition_variable hubChanged_;
    std::map<std::string, uint64_t> generation_;  // GUARDED_BY(hubMutex_): bumped when a push arrives
    std::map<std::string, int> openStreams_;      // GUARDED_BY(hubMutex_)
    bool stopping_ = false;                       // GUARDED_BY(hubMutex_)

    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    std::string host_;
    int port_ = 0;
};

}  // namespace pushservice
