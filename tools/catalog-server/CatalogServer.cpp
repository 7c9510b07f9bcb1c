#include "tools/catalog-server/CatalogServer.h"

#include <httplib.h>
#include <sys/socket.h>
#include <openssl/rand.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"
#include "tools/catalog-server/ApiWire.h"
#include "tools/catalog-server/CatalogTree.h"
#include "tools/catalog-server/ServerClock.h"
#include "tools/catalog-server/TokenStore.h"

namespace catalogserver {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {

constexpr size_t fileChunk = 256 * 1024;
// One worker per connection (httplib keeps a worker on a kept-alive connection): room for a client
// that opens some sixty connections at once.
constexpr size_t workerThreads = 96;

// The Dropbox path a request named, for its log line: set by the route and read by the logger,
// both on the worker thread that serves the request.
std::string& loggedPath()
{
    thread_local std::string path;
    return path;
}

struct LinkEntry {
    CatalogFile file;
    ServerClock::TimePoint expiry;
};

}  // namespace

class CatalogServer::Impl {
public:
    Impl(fs::path root, ServerSettings settings)
        : settings_(std::move(settings))
        , tree_(std::move(root))
        , tokens_(settings_, clock_)
        , bodilessPostRoutes_ {{"/oauth2/token", {&Impl::handleToken, true}}, {"/2/files/download", {&Impl::handleDownload, true}},
              {"/2/files/get_temporary_link", {&Impl::handleTemporaryLink, true}}, {"/__admin/faults", {&Impl::handleAdmin, false}}}
    {
    }

    ~Impl() { stop(); }

    bool start(const std::string& host, int port);
    void stop();

    void setFaults(const FaultSwitches& faults)
    {
        storeFaults(faults);
        updateListening();
    }

    FaultSwitches faults() const
    {
        std::lock_guard lock(faultsMutex_);
        return faults_;
    }

    int port() const { return port_.load(); }
    std::string host() const
    {
        std::lock_guard lock(lifecycleMutex_);
        return host_;
    }

    std::string baseUrl() const
    {
        auto address = host();
        if (address == "0.0.0.0" || address.empty())
            address = "127.0.0.1";
        if (address.find(':') != std::string::npos)
            address = "[" + address + "]";
        return "http://" + address + ":" + std::to_string(port());
    }

    ServerClock clock_;
    TokenStore& tokens() { return tokens_; }
    std::atomic<size_t> requestCount_ {0};
    RequestLog log_;

private:
    // Returns whether refuseConnections changed.
    bool storeFaults(const FaultSwitches& faults)
    {
        std::lock_guard lock(faultsMutex_);
        bool changed = faults_.refuseConnections != faults.refuseConnections;
        faults_ = faults;
        faultCounter_ = 0;
        return changed;
    }

    // Listens or stops listening as refuseConnections asks. Never called on a worker thread,
    // because stopping the HTTP server joins its workers.
    void updateListening();
    bool listenLocked(int port, int attempts);
    void unlistenLocked();
    void configure(httplib::Server& server);
    void deferListeningChange(int refuseForMs);

    // Waits `ms` unless the server stops first; false when it stopped.
    bool pause(int ms)
    {
        std::unique_lock lock(stopMutex_);
        return !stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    }

    using RouteHandler = void (Impl::*)(const httplib::Request&, const std::string& body, httplib::Response&);
    // Route wrappers: latency, then the injected 5xx replies, then the handler with the body.
    httplib::Server::Handler getRoute(RouteHandler handler, bool faultable = true);
    httplib::Server::HandlerWithContentReader postRoute(RouteHandler handler, bool faultable = true);
    void run(RouteHandler handler, bool faultable, const httplib::Request& req, const std::string& body, httplib::Response& res);

    void handleToken(const httplib::Request& req, const std::string& body, httplib::Response& res);
    void handleDownload(const httplib::Request& req, const std::string& body, httplib::Response& res);
    void handleTemporaryLink(const httplib::Request& req, const std::string& body, httplib::Response& res);
    void handleLinkFetch(const httplib::Request& req, const std::string& body, httplib::Response& res);
    void handleAdmin(const httplib::Request& req, const std::string& body, httplib::Response& res);

    bool authorize(const httplib::Request& req, httplib::Response& res, const std::string& route);
    void send(httplib::Response& res, int status, const std::string& body, const std::string& type);
    void sendBadInput(httplib::Response& res, const std::string& route, const std::string& text);
    void sendTokenError(httplib::Response& res, const std::string& error, const std::string& description);
    void sendAuthError(httplib::Response& res, const std::string& tag);
    void sendLookupError(httplib::Response& res, LookupError error);
    void serveFile(httplib::Response& res, const CatalogFile& file, const std::string& type);
    void logRequest(const httplib::Request& req, const httplib::Response& res) const;
    ordered_json faultsJson() const;

    ServerSettings settings_;
    CatalogTree tree_;
    TokenStore tokens_;
    const std::map<std::string, std::pair<RouteHandler, bool>> bodilessPostRoutes_;

    mutable std::mutex lifecycleMutex_;
    std::unique_ptr<httplib::Server> http_;  // GUARDED_BY(lifecycleMutex_)
    std::thread listener_;                   // GUARDED_BY(lifecycleMutex_)
    std::string host_;                       // GUARDED_BY(lifecycleMutex_)
    bool started_ = false;                   // GUARDED_BY(lifecycleMutex_)
    bool listening_ = false;                 // GUARDED_BY(lifecycleMutex_)
    std::atomic<int> port_ {0};

    mutable std::mutex faultsMutex_;
    FaultSwitches faults_;    // GUARDED_BY(faultsMutex_)
    size_t faultCounter_ = 0;  // GUARDED_BY(faultsMutex_)

    std::mutex stopMutex_;
    std::condition_variable stopCv_;
    bool stopping_ = false;                    // GUARDED_BY(stopMutex_)
    std::vector<std::thread> controlThreads_;  // GUARDED_BY(stopMutex_)


    std::mutex linksMutex_;
    std::map<std::string, LinkEntry> links_;  // GUARDED_BY(linksMutex_)
};

bool CatalogServer::Impl::start(const std::string& host, int port)
{
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = false;
    }
    std::lock_guard lock(lifecycleMutex_);
    if (started_)
        return false;
    host_ = host;
    if (!listenLocked(port, 1))
        return false;
    started_ = true;
    if (faults().refuseConnections)
        unlistenLocked();
    return true;
}

void CatalogServer::Impl::stop()
{
    std::vector<std::thread> controls;
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
        controls.swap(controlThreads_);
    }
    stopCv_.notify_all();
    for (auto& thread : controls)
        thread.join();
    std::lock_guard lock(lifecycleMutex_);
    if (listening_)
        unlistenLocked();
    started_ = false;
}

void CatalogServer::Impl::updateListening()
{
    bool refuse = faults().refuseConnections;
    std::lock_guard lock(lifecycleMutex_);
    {
        std::lock_guard stopLock(stopMutex_);
        if (stopping_)
            return;
    }
    if (!started_)
        return;
    if (refuse && listening_)
        unlistenLocked();
    else if (!refuse && !listening_)
        listenLocked(port_.load(), 100);
}

bool CatalogServer::Impl::listenLocked(int port, int attempts)
{
    auto server = std::make_unique<httplib::Server>();
    configure(*server);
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
    if (bound <= 0)
        return false;
    ::listen(listeningSocket, SOMAXCONN);
    auto* raw = server.get();
    auto exited = std::make_shared<std::atomic<bool>>(false);
    listener_ = std::thread([raw, exited] {
        raw->listen_after_bind();
        *exited = true;
    });
    while (!raw->is_running() && !*exited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (*exited) {
        listener_.join();
        return false;
    }
    http_ = std::move(server);
    port_ = bound;
    listening_ = true;
    return true;
}

void CatalogServer::Impl::unlistenLocked()
{
    http_->stop();
    listener_.join();
    http_.reset();
    listening_ = false;
}

void CatalogServer::Impl::configure(httplib::Server& server)
{
    server.new_task_queue = [] { return new httplib::ThreadPool(workerThreads); };
    // Headers and body leave in separate writes; without TCP_NODELAY every small reply would
    // wait for the peer's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    // Short keep-alive so that refusing connections and stopping take effect quickly.
    server.set_keep_alive_timeout(1);
    server.set_keep_alive_max_count(100);
    server.set_read_timeout(10);
    server.set_write_timeout(30);
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Dropbox-Request-Id", randomHex(32));
        loggedPath().clear();
        if (req.path.rfind("/__admin/", 0) != 0)
            ++requestCount_;
        // A POST without Content-Length or Transfer-Encoding has no body, but httplib would read
        // until the connection closes; such requests are dispatched here, before that read.
        if (req.method == "POST" && !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
            auto route = bodilessPostRoutes_.find(req.path);
            if (route != bodilessPostRoutes_.end()) {
                run(route->second.first, route->second.second, req, std::string(), res);
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) { logRequest(req, res); });

    server.Post("/oauth2/token", postRoute(&Impl::handleToken));
    server.Post("/2/files/download", postRoute(&Impl::handleDownload));
    server.Get("/2/files/download", getRoute(&Impl::handleDownload));
    server.Post("/2/files/get_temporary_link", postRoute(&Impl::handleTemporaryLink));
    server.Get(R"(/temp/([A-Za-z0-9]+))", getRoute(&Impl::handleLinkFetch));
    server.Get("/__admin/faults", getRoute(&Impl::handleAdmin, false));
    server.Post("/__admin/faults", postRoute(&Impl::handleAdmin, false));
}

httplib::Server::Handler CatalogServer::Impl::getRoute(RouteHandler handler, bool faultable)
{
    return [this, handler, faultable](const httplib::Request& req, httplib::Response& res) {
        run(handler, faultable, req, std::string(), res);
    };
}

httplib::Server::HandlerWithContentReader CatalogServer::Impl::postRoute(RouteHandler handler, bool faultable)
{
    return [this, handler, faultable](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
            reader([&body](const char* data, size_t length) {
                body.append(data, length);
                return body.size() <= 16 * 1024 * 1024;
            });
        }
        run(handler, faultable, req, body, res);
    };
}

void CatalogServer::Impl::run(
    RouteHandler handler, bool faultable, const httplib::Request& req, const std::string& body, httplib::Response& res)
{
    if (faultable) {
        FaultSwitches faults;
        size_t count = 0;
        {
            std::lock_guard lock(faultsMutex_);
            faults = faults_;
            count = ++faultCounter_;
        }
        if (faults.latencyMs > 0 && !pause(faults.latencyMs)) {
            res.status = 503;
            res.set_content("Service Unavailable", textType);
            return;
        }
        if (faults.serverErrors) {
            res.status = 503;
            res.set_content("Service Unavailable", textType);
            return;
        }
        if (faults.failEveryNth > 0 && count % static_cast<size_t>(faults.failEveryNth) == 0) {
            res.status = 500;
            res.set_content("Internal Server Error", textType);
            return;
        }
    }
    (this->*handler)(req, body, res);
}

// ---- replies

void CatalogServer::Impl::send(httplib::Response& res, int status, const std::string& body, const std::string& type)
{
    res.status = status;
    if (!faults().dropMidBody || body.empty()) {
        res.set_content(body, type);
        return;
    }
    auto shared = std::make_shared<std::string>(body);
    res.set_content_provider(shared->size(), type, [shared](size_t offset, size_t, httplib::DataSink& sink) {
        size_t half = shared->size() / 2;
        if (offset < half)
            sink.write(shared->data() + offset, half - offset);
        return false;  // closes the connection with the body cut short
    });
}

void CatalogServer::Impl::sendBadInput(httplib::Response& res, const std::string& route, const std::string& text)
{
    send(res, 400, "Error in call to API function \"" + route + "\": " + text, textType);
}

void CatalogServer::Impl::sendTokenError(httplib::Response& res, const std::string& error, const std::string& description)
{
    send(res, 400, tokenErrorBody(error, description), jsonType);
}

void CatalogServer::Impl::sendAuthError(httplib::Response& res, const std::string& tag)
{
    res.set_header("WWW-Authenticate", "Bearer");
    send(res, 401, authErrorBody(tag), jsonType);
}

void CatalogServer::Impl::sendLookupError(httplib::Response& res, LookupError error)
{
    send(res, 409, lookupErrorBody(lookupErrorTag(error)), jsonType);
}

void CatalogServer::Impl::serveFile(httplib::Response& res, const CatalogFile& file, const std::string& type)
{
    if (file.size == 0) {
        res.set_content("", type);
        return;
    }
    struct Reader {
        std::ifstream in;
        std::vector<char> buffer;
    };
    auto reader = std::make_shared<Reader>();
    reader->in.open(file.absolute, std::ios::binary);
    reader->buffer.resize(fileChunk);
    size_t total = file.size;
    size_t limit = faults().dropMidBody ? total / 2 : total;
    res.set_content_provider(total, type, [reader, limit](size_t offset, size_t length, httplib::DataSink& sink) {
        if (offset >= limit)
            return false;  // dropMidBody: the connection closes here
        size_t want = std::min({length, limit - offset, reader->buffer.size()});
        reader->in.clear();
        reader->in.seekg(static_cast<std::streamoff>(offset));
        reader->in.read(reader->buffer.data(), static_cast<std::streamsize>(want));
        auto got = static_cast<size_t>(reader->in.gcount());
        if (got == 0)
            return false;
        return sink.write(reader->buffer.data(), got);
    });
}

// ---- routes

bool CatalogServer::Impl::authorize(const httplib::Request& req, httplib::Response& res, const std::string& route)
{
    std::string value = req.get_header_value("Authorization");
    if (value.empty() && req.has_param("authorization"))
        value = req.get_param_value("authorization");
    if (value.empty()) {
        sendBadInput(res, route, "Must provide HTTP header \"Authorization\" or URL parameter \"authorization\".");
        return false;
    }
    if (value.rfind("Bearer ", 0) != 0 || value.size() == 7) {
        sendBadInput(res, route,
            "Invalid authorization value in HTTP header \"Authorization\". Expecting \"Bearer <oauth2-access-token>\".");
        return false;
    }
    switch (tokens_.checkAccessToken(value.substr(7))) {
    case TokenStore::AccessCheck::valid:
        return true;
    case TokenStore::AccessCheck::expired:
        sendAuthError(res, "expired_access_token");
        return false;
    case TokenStore::AccessCheck::invalid:
        break;
    }
    sendAuthError(res, "invalid_access_token");
    return false;
}

void CatalogServer::Impl::handleToken(const httplib::Request& req, const std::string& body, httplib::Response& res)
{
    auto form = parseForm(body);
    auto field = [&form](const std::string& name) {
        auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };
    std::string key;
    std::string secret;
    bool hasCredentials = false;
    auto authorization = req.get_header_value("Authorization");
    if (authorization.rfind("Basic ", 0) == 0) {
        if (auto decoded = platform::base64Decode(authorization.substr(6))) {
            std::string pair(decoded->begin(), decoded->end());
            auto colon = pair.find(':');
            key = pair.substr(0, colon);
            secret = colon == std::string::npos ? std::string() : pair.substr(colon + 1);
        }
        hasCredentials = true;
    } else if (form.count("client_id")) {
        key = field("client_id");
        secret = field("client_secret");
        hasCredentials = true;
    }
    if (!hasCredentials) {
        sendTokenError(res, "invalid_request", "No auth function available for given request");
        return;
    }
    if (key != settings_.appKey || secret != settings_.appSecret) {
        sendTokenError(res, "invalid_client: Invalid client_id or client_secret", "Invalid client_id or client_secret");
        return;
    }

    auto grant = field("grant_type");
    ordered_json reply;
    if (grant == "authorization_code") {
        if (form.count("redirect_uri")) {
            sendTokenError(res, "invalid_grant", "redirect_uri mismatch");
            return;
        }
        auto refreshToken = tokens_.redeemCode(field("code"));
        if (!refreshToken) {
            sendTokenError(res, "invalid_grant", "code doesn't exist or has expired");
            return;
        }
        reply["access_token"] = tokens_.issueAccessToken();
        reply["token_type"] = "bearer";
        reply["expires_in"] = settings_.accessTokenLifetimeSeconds;
        reply["refresh_token"] = *refreshToken;
        reply["scope"] = settings_.scope;
        reply["uid"] = settings_.uid;
        reply["account_id"] = settings_.accountId;
    } else if (grant == "refresh_token") {
        switch (tokens_.checkRefreshToken(field("refresh_token"))) {
        case TokenStore::RefreshCheck::malformed:
            sendTokenError(res, "invalid_grant", "refresh token is malformed");
            return;
        case TokenStore::RefreshCheck::invalid:
            sendTokenError(res, "invalid_grant", "refresh token is invalid or revoked");
            return;
        case TokenStore::RefreshCheck::accepted:
            break;
        }
        reply["access_token"] = tokens_.issueAccessToken();
        reply["token_type"] = "bearer";
        reply["expires_in"] = settings_.accessTokenLifetimeSeconds;
        reply["scope"] = settings_.scope;
    } else if (grant.empty()) {
        sendTokenError(res, "invalid_request", "No grant type provided");
        return;
    } else {
        sendTokenError(res, "unsupported_grant_type", "grant_type is not supported");
        return;
    }
    send(res, 200, reply.dump(), jsonType);
}

void CatalogServer::Impl::handleDownload(const httplib::Request& req, const std::string&, httplib::Response& res)
{
    const std::string route = "files/download";
    if (!authorize(req, res, route))
        return;
    auto contentType = req.get_header_value("Content-Type");
    if (req.method == "POST" && !contentType.empty() && contentType != "application/octet-stream"
        && contentType != "text/plain; charset=dropbox-cors-hack") {
        sendBadInput(res, route,
            "Bad HTTP \"Content-Type\" header: \"" + contentType
                + "\".  Expecting one of \"application/octet-stream\", \"text/plain; charset=dropbox-cors-hack\".");
        return;
    }
    std::string text;
    std::string source;
    bool headerSafe = false;
    if (req.has_header("Dropbox-API-Arg")) {
        text = req.get_header_value("Dropbox-API-Arg");
        source = "HTTP header \"Dropbox-API-Arg\"";
        headerSafe = true;
    } else if (req.has_param("arg")) {
        text = req.get_param_value("arg");
        source = "URL parameter \"arg\"";
    } else {
        sendBadInput(res, route, "Must provide HTTP header \"Dropbox-API-Arg\" or URL parameter \"arg\".");
        return;
    }
    PathArgument argument;
    std::string error;
    if (!parsePathArgument(text, source, headerSafe, {"path", "rev"}, argument, error)) {
        sendBadInput(res, route, error);
        return;
    }
    loggedPath() = argument.path;
    CatalogFile file;
    auto lookup = tree_.lookup(argument.path, file);
    if (lookup != LookupError::none) {
        sendLookupError(res, lookup);
        return;
    }
    auto metadata = tree_.metadata(file);
    if (!metadata || (!argument.rev.empty() && argument.rev != (*metadata)["rev"].get<std::string>())) {
        sendLookupError(res, LookupError::notFound);
        return;
    }
    auto etag = "W/\"" + (*metadata)["rev"].get<std::string>() + "\"";
    res.set_header("Dropbox-API-Result", metadata->dump(-1, ' ', true));
    res.set_header("ETag", etag);
    auto ifNoneMatch = req.get_header_value("If-None-Match");
    if (!ifNoneMatch.empty() && (ifNoneMatch == etag || ifNoneMatch == etag.substr(2) || ifNoneMatch == "*")) {
        res.status = 304;
        return;
    }
    serveFile(res, file, "application/octet-stream");
}

void CatalogServer::Impl::handleTemporaryLink(const httplib::Request& req, const std::string& body, httplib::Response& res)
{
    const std::string route = "files/get_temporary_link";
    if (!authorize(req, res, route))
        return;
    auto contentType = req.get_header_value("Content-Type");
    if (contentType != "application/json" && contentType != "application/json; charset=utf-8"
        && contentType != "text/plain; charset=dropbox-cors-hack") {
        sendBadInput(res, route,
            "Bad HTTP \"Content-Type\" header: \"" + contentType
                + "\".  Expecting one of \"application/json\", \"application/json; charset=utf-8\", "
                  "\"text/plain; charset=dropbox-cors-hack\".");
        return;
    }
    PathArgument argument;
    std::string error;
    if (!parsePathArgument(body, "request body", false, {"path"}, argument, error)) {
        sendBadInput(res, route, error);
        return;
    }
    loggedPath() = argument.path;
    CatalogFile file;
    auto lookup = tree_.lookup(argument.path, file);
    if (lookup != LookupError::none) {
        sendLookupError(res, lookup);
        return;
    }
    auto metadata = tree_.metadata(file);
    if (!metadata) {
        sendLookupError(res, LookupError::notFound);
        return;
    }
    auto id = randomToken(32);
    auto now = clock_.now();
    {
        std::lock_guard lock(linksMutex_);
        std::erase_if(links_, [now](const auto& entry) { return entry.second.expiry + std::chrono::hours(24) < now; });
        links_[id] = {file, now + std::chrono::seconds(settings_.linkLifetimeSeconds)};
    }
    auto hostHeader = req.get_header_value("Host");
    ordered_json reply;
    reply["metadata"] = *metadata;
    reply["link"] = (hostHeader.empty() ? baseUrl() : "http://" + hostHeader) + "/temp/" + id;
    send(res, 200, reply.dump(), jsonType);
}

void CatalogServer::Impl::handleLinkFetch(const httplib::Request& req, const std::string&, httplib::Response& res)
{
    std::optional<LinkEntry> entry;
    {
        std::lock_guard lock(linksMutex_);
        auto it = links_.find(req.matches[1].str());
        if (it != links_.end())
            entry = it->second;
    }
    if (entry)
        loggedPath() = entry->file.pathDisplay;
    if (!entry) {
        send(res, 404, "Not Found", textType);
        return;
    }
    if (clock_.now() >= entry->expiry) {
        send(res, 410, "Gone", textType);
        return;
    }
    CatalogFile current;
    if (tree_.lookup(entry->file.pathLower, current) != LookupError::none) {
        send(res, 404, "Not Found", textType);
        return;
    }
    serveFile(res, current, mimeType(current.name));
}

ordered_json CatalogServer::Impl::faultsJson() const
{
    auto current = faults();
    ordered_json body;
    body["latencyMs"] = current.latencyMs;
    body["failEveryNth"] = current.failEveryNth;
    body["serverErrors"] = current.serverErrors;
    body["dropMidBody"] = current.dropMidBody;
    body["refuseConnections"] = current.refuseConnections;
    body["requestCount"] = requestCount_.load();
    return body;
}

void CatalogServer::Impl::handleAdmin(const httplib::Request& req, const std::string& body, httplib::Response& res)
{
    if (!isLoopback(req.remote_addr)) {
        res.status = 403;
        res.set_content("The admin route answers loopback clients only.", textType);
        return;
    }
    if (req.method == "POST") {
        auto request = nlohmann::json::parse(body, nullptr, false);
        if (request.is_discarded() || !request.is_object()) {
            res.status = 400;
            res.set_content("Expected a JSON object.", textType);
            return;
        }
        auto next = faults();
        int refuseForMs = 0;
        try {
            next.latencyMs = request.value("latencyMs", next.latencyMs);
            next.failEveryNth = request.value("failEveryNth", next.failEveryNth);
            next.serverErrors = request.value("serverErrors", next.serverErrors);
            next.dropMidBody = request.value("dropMidBody", next.dropMidBody);
            next.refuseConnections = request.value("refuseConnections", next.refuseConnections);
            refuseForMs = request.value("refuseForMs", 0);
            if (refuseForMs > 0)
                next.refuseConnections = true;
            if (request.value("expireTokens", false))
                tokens_.expireAll();
            if (int seconds = request.value("advanceClockSeconds", 0); seconds > 0)
                clock_.advance(seconds);
        } catch (const nlohmann::json::exception&) {
            res.status = 400;
            res.set_content("A member has the wrong type.", textType);
            return;
        }
        if (next.latencyMs < 0 || next.failEveryNth < 0) {
            res.status = 400;
            res.set_content("latencyMs and failEveryNth must not be negative.", textType);
            return;
        }
        if (storeFaults(next))
            deferListeningChange(refuseForMs);
    }
    res.set_content(faultsJson().dump(), jsonType);
}

void CatalogServer::Impl::deferListeningChange(int refuseForMs)
{
    std::lock_guard lock(stopMutex_);
    if (stopping_)
        return;
    controlThreads_.emplace_back([this, refuseForMs] {
        // Let the admin reply go out before its worker is joined.
        if (!pause(50))
            return;
        updateListening();
        if (refuseForMs > 0 && pause(refuseForMs)) {
            auto next = faults();
            next.refuseConnections = false;
            storeFaults(next);
            updateListening();
        }
    });
}

void CatalogServer::Impl::logRequest(const httplib::Request& req, const httplib::Response& res) const
{
    if (!log_)
        return;
    std::string route = req.path;
    if (route.rfind("/temp/", 0) == 0)
        route = "/temp/" + route.substr(6, 4) + "…";  // the rest of a link is its secret
    const auto& detail = loggedPath();
    log_(req.method + " " + route + (detail.empty() ? "" : " " + detail) + " -> " + std::to_string(res.status));
}

// ---- public face

CatalogServer::CatalogServer(fs::path root, ServerSettings settings)
    : impl_(std::make_unique<Impl>(std::move(root), std::move(settings)))
{
}

CatalogServer::~CatalogServer() = default;

bool CatalogServer::start(const std::string& host, int port) { return impl_->start(host, port); }
void CatalogServer::stop() { impl_->stop(); }
int CatalogServer::port() const { return impl_->port(); }
std::string CatalogServer::host() const { return impl_->host(); }
std::string CatalogServer::baseUrl() const { return impl_->baseUrl(); }
void CatalogServer::setFaults(const FaultSwitches& faults) { impl_->setFaults(faults); }
FaultSwitches CatalogServer::faults() const { return impl_->faults(); }
void CatalogServer::expireAllTokens() { impl_->tokens().expireAll(); }
size_t CatalogServer::requestCount() const { return impl_->requestCount_.load(); }
void CatalogServer::advanceClock(int seconds) { impl_->clock_.advance(seconds); }
void CatalogServer::setRequestLog(RequestLog log) { impl_->log_ = std::move(log); }

}  // namespace catalogserver
