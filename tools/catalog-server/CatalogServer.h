#pragma once
// A local Dropbox-compatible catalog server: the OAuth 2 token endpoint, the "files/download"
// and "files/get_temporary_link" routes and the temporary-link route, answering with the same
// statuses, headers and bodies as the real service, over a folder tree (the catalog root).
// One HTTP server on one host/port serves everything. Fault switches let tests and demos
// make it slow, failing, cut short or unreachable.
//
// A request reaches the routes only once it has arrived whole, within the size limits and
// deadlines of ConnectionLimits (see GatedServer.h).
//
// Threads: the server runs on its own threads (a listener, a connection gate and a pool of
// workers). Every public method may be called from any thread; start() returns once the socket
// is listening. The destructor stops the server.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tools/catalog-server/ConnectionLimits.h"
#include "tools/catalog-server/FaultInjector.h"
#include "tools/catalog-server/ServerSettings.h"

namespace catalogserver {

class CatalogServer {
public:
    // One line per request (method, route, status), tokens and link secrets redacted.
    using RequestLog = std::function<void(const std::string& line)>;

    CatalogServer(std::filesystem::path root, ServerSettings settings);
    ~CatalogServer();
    CatalogServer(const CatalogServer&) = delete;
    CatalogServer& operator=(const CatalogServer&) = delete;

    // Binds host:port (port 0 picks a free port) and starts serving. False when the address
    // cannot be bound or the server already runs.
    bool start(const std::string& host = "127.0.0.1", int port = 0);
    // Stops listening, finishes the requests in progress and joins every thread. Idempotent.
    void stop();

    int port() const;
    std::string host() const;
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"

    void setFaults(const FaultSwitches& faults);
    FaultSwitches faults() const;
    // Every access token issued so far answers expired_access_token from now on.
    void expireAllTokens();

    // Requests received (the admin route excluded), whatever their outcome.
    size_t requestCount() const;

    // Test hook: moves the server's clock forward, so tokens and links expire without sleeping.
    // False when the clock would run more than ten years ahead.
    bool advanceClock(int seconds);

    // Set before start().
    void setRequestLog(RequestLog log);
    void setConnectionLimits(const ConnectionLimits& limits);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace catalogserver
