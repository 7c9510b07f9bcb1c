/*
 * Assembles the catalog server from its parts and gives the listener a configure callback that
 * registers each route on the HTTP server. Every route goes through run(), which may answer with
 * an injected 5xx before the handler runs. The pre-routing hook and the listener's rejection
 * callback both count non-admin requests and feed the request logger. Changes to connection
 * refusal requested through the admin route are carried out on control threads, which stop()
 * interrupts and joins before it stops the listener. CatalogServer forwards each public call to
 * Impl.
 */
#include "tools/catalog-server/CatalogServer.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/catalog-server/AdminRoute.h"
#include "tools/catalog-server/ApiWire.h"
#include "tools/catalog-server/CatalogTree.h"
#include "tools/catalog-server/FileRoutes.h"
#include "tools/catalog-server/HttpListener.h"
#include "tools/catalog-server/OAuthRoutes.h"
#include "tools/catalog-server/Replies.h"
#include "tools/catalog-server/RequestLogger.h"
#include "tools/catalog-server/ServerClock.h"
#include "tools/catalog-server/TokenStore.h"

namespace catalogserver {

namespace fs = std::filesystem;

// Puts the parts together: the routes on the listener, the fault switches in front of the routes,
// and the admin route's changes to listening carried out off the worker threads.
class CatalogServer::Impl {
public:
    // Members are built in declaration order, not in this list's order: settings_ and clock_ exist
    // before tokens_ and the routes that take them, and listener_ is built last. linkBase goes in
    // as a lambda because the listener's address is only known after start().
    Impl(fs::path root, ServerSettings settings)
        : settings_(std::move(settings)),
          tree_(std::move(root)),
          tokens_(settings_, clock_),
          replies_(faults_),
          oauth_(settings_, tokens_, replies_),
          files_(settings_, tree_, clock_, oauth_, replies_, [this] { return linkBase(); }),
          admin_(faults_, tokens_, clock_,
                 {[this](int refuseForMs) { followRefusing(refuseForMs); }, [this] { return requestCount_.load(); }}),
          listener_([this](httplib::Server& server) { configure(server); },
                    [this](const std::string& method, const std::string& path, int status) {
                        logRejection(method, path, status);
                    }) {}

    // Everything is stopped and joined before any member is destroyed.
    ~Impl() { stop(); }

    bool start(const std::string& host, int port) {
        {
            std::lock_guard lock(controlMutex_);
            // Clearing stopping_ lets followRefusing start control threads again after an earlier
            // stop().
            stopping_ = false;
        }
        // Pairs with faults_.interrupt() in stop(), so a restarted server's pauses wait again.
        faults_.resume();
        // A server started while refuseConnections is on begins by refusing.
        return listener_.start(host, port, faults_.current().refuseConnections);
    }

    void stop() {
        // Interrupting first lets control threads waiting in faults_.pause() give up, so the joins
        // below do not wait out their pauses.
        faults_.interrupt();
        std::vector<std::thread> controls;
        {
            std::lock_guard lock(controlMutex_);
            // Set under the lock so followRefusing adds no thread after the swap. Joining outside
            // the lock keeps an admin request that calls followRefusing from blocking on it. A
            // second stop() finds the vector empty.
            stopping_ = true;
            controls.swap(controlThreads_);
        }
        for (auto& thread : controls) thread.join();
        // The listener goes last, after the control threads that call setRefusing on it are gone.
        listener_.stop();
    }

    void setFaults(const FaultSwitches& faults) {
        faults_.set(faults);
        // This is called from outside the workers, so the listener changes at once. The admin
        // route instead goes through followRefusing.
        listener_.setRefusing(faults.refuseConnections);
    }

    FaultSwitches faults() const { return faults_.current(); }
    void expireAllTokens() { tokens_.expireAll(); }
    size_t requestCount() const { return requestCount_.load(); }
    bool advanceClock(int seconds) { return clock_.advance(seconds); }
    void setRequestLog(RequestLog log) { logger_.setSink(std::move(log)); }
    void setConnectionLimits(const ConnectionLimits& limits) { listener_.setLimits(limits); }
    const HttpListener& listener() const { return listener_; }

private:
    using RouteHandler = std::function<void(const httplib::Request&, const std::string& body, httplib::Response&)>;
    enum class Faults { apply, skip };

    void configure(httplib::Server& server);
    // Wraps a route: latency and injected 5xx replies first (unless skipped), then the handler.
    httplib::Server::Handler getRoute(RouteHandler handler, Faults faults);
    httplib::Server::HandlerWithContentReader postRoute(RouteHandler handler, Faults faults);
    void run(const RouteHandler& handler, Faults faults, const httplib::Request& req, const std::string& body,
             httplib::Response& res);
    // The admin route changed refuseConnections: carried out shortly, off the worker thread (stopping
    // the HTTP server joins its workers), after the admin reply went out.
    void followRefusing(int refuseForMs);
    void logRejection(const std::string& method, const std::string& path, int status);
    // Links name the configured public address, never one the client put in its Host header.
    std::string linkBase() const {
        return settings_.publicBaseUrl.empty() ? listener_.baseUrl() : settings_.publicBaseUrl;
    }

    ServerSettings settings_;
    ServerClock clock_;
    CatalogTree tree_;
    TokenStore tokens_;
    FaultInjector faults_;
    Replies replies_;
    RequestLogger logger_;
    OAuthRoutes oauth_;
    FileRoutes files_;
    AdminRoute admin_;
    // Incremented on worker threads and by the rejection callback, and read from any thread.
    std::atomic<size_t> requestCount_{0};

    std::mutex controlMutex_;
    std::vector<std::thread> controlThreads_;  // GUARDED_BY(controlMutex_)
    bool stopping_ = false;                    // GUARDED_BY(controlMutex_)

    // Last: stopped first, while everything its routes use is still there.
    HttpListener listener_;
};

void CatalogServer::Impl::configure(httplib::Server& server) {
    using namespace std::placeholders;
    const RouteHandler token = std::bind(&OAuthRoutes::handleToken, &oauth_, _1, _2, _3);
    const RouteHandler download = std::bind(&FileRoutes::handleDownload, &files_, _1, _2, _3);
    const RouteHandler temporaryLink = std::bind(&FileRoutes::handleTemporaryLink, &files_, _1, _2, _3);
    const RouteHandler linkFetch = std::bind(&FileRoutes::handleLinkFetch, &files_, _1, _2, _3);
    const RouteHandler admin = std::bind(&AdminRoute::handle, &admin_, _1, _2, _3);

    // Runs before routing for every request: each reply gets a fresh 32-hex-character request id,
    // and requests outside /__admin/ are counted. Returning Unhandled lets routing go on.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Dropbox-Request-Id", randomHex(32));
        RequestLogger::beginRequest();
        if (req.path.rfind("/__admin/", 0) != 0) ++requestCount_;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) { logger_.log(req, res); });

    server.Post("/oauth2/token", postRoute(token, Faults::apply));
    server.Post("/2/files/download", postRoute(download, Faults::apply));
    server.Get("/2/files/download", getRoute(download, Faults::apply));
    server.Post("/2/files/get_temporary_link", postRoute(temporaryLink, Faults::apply));
    // Temporary links carry an alphanumeric token in the path. The admin routes below skip fault
    // injection, so faults can still be switched off while they are on.
    server.Get(R"(/temp/([A-Za-z0-9]+))", getRoute(linkFetch, Faults::apply));
    server.Get("/__admin/faults", getRoute(admin, Faults::skip));
    server.Post("/__admin/faults", postRoute(admin, Faults::skip));
}

httplib::Server::Handler CatalogServer::Impl::getRoute(RouteHandler handler, Faults faults) {
    return [this, handler, faults](const httplib::Request& req, httplib::Response& res) {
        // GET requests reach the handler with an empty body.
        run(handler, faults, req, std::string(), res);
    };
}

httplib::Server::HandlerWithContentReader CatalogServer::Impl::postRoute(RouteHandler handler, Faults faults) {
    return [this, handler, faults](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
        std::string body;
        // Without either header there is no body to read, and the handler gets an empty string.
        if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
            reader([&body](const char* data, size_t length) {
                body.append(data, length);
                // Returning false once the body passes 16 MiB (16,777,216 bytes) stops the read,
                // so body may hold up to one chunk past that.
                return body.size() <= 16 * 1024 * 1024;
            });
        }
        run(handler, faults, req, body, res);
    };
}

void CatalogServer::Impl::run(const RouteHandler& handler, Faults faults, const httplib::Request& req,
                              const std::string& body, httplib::Response& res) {
    if (faults == Faults::apply) {
        // Zero means no injected failure. A 500 gets its own text, and any other injected status
        // gets the 503 wording.
        if (int status = faults_.injectedStatus()) {
            res.status = status;
            res.set_content(status == 500 ? "Internal Server Error" : "Service Unavailable", textType);
            return;
        }
    }
    handler(req, body, res);
}

void CatalogServer::Impl::followRefusing(int refuseForMs) {
    std::lock_guard lock(controlMutex_);
    // Once stop() has begun, no thread is added, so every thread started here is one that stop()
    // joins.
    if (stopping_) return;
    // Each admin change adds a thread that stays in controlThreads_ until stop() joins it.
    controlThreads_.emplace_back([this, refuseForMs] {
        // Let the admin reply go out before its worker is joined.
        if (!faults_.pause(50)) return;
        // The switches are read again rather than captured, so a change made during the 50 ms
        // pause wins.
        listener_.setRefusing(faults_.current().refuseConnections);
        // With refuseForMs above zero, refusal ends on its own after that many milliseconds unless
        // stop() interrupts the pause. For example, 2000 lifts it about 2.05 s after the admin
        // call.
        if (refuseForMs > 0 && faults_.pause(refuseForMs)) {
            auto next = faults_.current();
            next.refuseConnections = false;
            faults_.set(next);
            listener_.setRefusing(false);
        }
    });
}

void CatalogServer::Impl::logRejection(const std::string& method, const std::string& path, int status) {
    // Requests the listener rejected before routing (such as a 408) never reach the pre-routing
    // hook, so they are counted and logged here, with "-" for an unknown method or path.
    if (path.rfind("/__admin/", 0) != 0) ++requestCount_;
    httplib::Request req;
    req.method = method.empty() ? "-" : method;
    req.path = path.empty() ? "-" : path;
    httplib::Response res;
    res.status = status;
    RequestLogger::beginRequest();
    logger_.log(req, res);
}

// ---- public face

CatalogServer::CatalogServer(fs::path root, ServerSettings settings)
    : impl_(std::make_unique<Impl>(std::move(root), std::move(settings))) {}

// Defined here, where Impl is complete, because unique_ptr must be able to destroy it.
CatalogServer::~CatalogServer() = default;

bool CatalogServer::start(const std::string& host, int port) { return impl_->start(host, port); }
void CatalogServer::stop() { impl_->stop(); }
int CatalogServer::port() const { return impl_->listener().port(); }
std::string CatalogServer::host() const { return impl_->listener().host(); }
std::string CatalogServer::baseUrl() const { return impl_->listener().baseUrl(); }
void CatalogServer::setFaults(const FaultSwitches& faults) { impl_->setFaults(faults); }
FaultSwitches CatalogServer::faults() const { return impl_->faults(); }
void CatalogServer::expireAllTokens() { impl_->expireAllTokens(); }
size_t CatalogServer::requestCount() const { return impl_->requestCount(); }
bool CatalogServer::advanceClock(int seconds) { return impl_->advanceClock(seconds); }
void CatalogServer::setRequestLog(RequestLog log) { impl_->setRequestLog(std::move(log)); }
void CatalogServer::setConnectionLimits(const ConnectionLimits& limits) { impl_->setConnectionLimits(limits); }

}  // namespace catalogserver
