/*
 * Runs an HTTP push and attribution service on httplib, keeping its state in a store opened under
 * stateDir_. start opens the store, installs the routes and listens on a background thread. stop
 * wakes waiting streams, stops the server and joins the thread. Devices register to get a random
 * token and hold a server-sent event stream. A publisher, checked against a shared secret,
 * enqueues pushes in the store, bumps each target's generation counter and notifies hubChanged_,
 * which wakes that device's pump to drain its queue. hubMutex_ guards stopping_, generation_ and
 * openStreams_, which the worker threads share.
 */
#include "tools/push-service/PushService.h"

#include <sys/socket.h>

#include <chrono>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "tools/push-service/PushPayload.h"

namespace pushservice {

namespace {

using nlohmann::json;
constexpr const char* jsonType = "application/json";
// httplib refuses bodies over 64 KiB before any handler runs; they reach the error handler with
// status 413.
constexpr size_t maxRequestBytes = 64 * 1024;
// Inclusive upper bound of a conversion's value, so 0 to 63 are accepted.
constexpr int maxConversionValue = 63;
constexpr int workerCount = 64;  // each open stream holds a worker

void replyJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), jsonType);
}

// Every error reply has the shape {"error": code, "reason": text}.
void replyError(httplib::Response& res, int status, const std::string& code, const std::string& reason) {
    replyJson(res, status, {{"error", code}, {"reason", reason}});
}

// The request body as a JSON object, or a 400 already written.
std::optional<json> bodyObject(const httplib::Request& req, httplib::Response& res) {
    // Parsed without exceptions, so invalid JSON becomes a discarded value. That value is not an
    // object, so bad JSON and a valid non-object such as [1] get the same 400.
    auto body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
        replyError(res, 400, "bad_request", "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

// body[key] as a string of 1..maxLength bytes without control characters, or a 400 written.
std::optional<std::string> requiredString(const json& body, const char* key, size_t maxLength, httplib::Response& res) {
    auto value = body.find(key);
    if (value == body.end() || !value->is_string() || value->get<std::string>().empty() ||
        value->get<std::string>().size() > maxLength) {
        replyError(res, 400, "bad_request",
                   std::string("\"") + key + "\" must be a string of 1 to " + std::to_string(maxLength) + " bytes");
        return std::nullopt;
    }
    auto text = value->get<std::string>();
    // Bytes are read unsigned, so UTF-8 bytes above 0x7f pass. Only C0 controls, such as tab or
    // newline, and DEL are refused.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            replyError(res, 400, "bad_request", std::string("\"") + key + "\" holds a control character");
            return std::nullopt;
        }
    }
    return text;
}

// Returns exactly what follows "Bearer ", matched case-sensitively and untrimmed. A missing header
// or another scheme gives an empty string, which callers treat as no credentials.
std::string bearer(const httplib::Request& req) {
    auto header = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    return header.starts_with(prefix) ? header.substr(prefix.size()) : std::string();
}

// Turns 32 bytes from OpenSSL into 64 lowercase hex characters, high nibble first; byte 0xa7
// becomes "a7". A failed RAND_bytes returns an empty string, which registerDevice reports as a
// 500.
std::string randomToken() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

// Chooses the error code for a body the error handler fills in. For example, 400 and 401 give
// bad_request, and 503 gives internal_error.
const char* errorCodeFor(int status) {
    switch (status) {
    case 404: return "not_found";
    case 405: return "method_not_allowed";
    case 413: return "payload_too_large";
    case 414: return "uri_too_long";
    default: return status < 500 ? "bad_request" : "internal_error";
    }
}

}  // namespace

// Per-connection state of one event stream, shared by the content provider and its release
// callback. greeted records that the preamble was written, and lastWrite drives the keep-alive
// comments.
struct PushService::Stream {
    std::string token;
    bool greeted = false;
    std::chrono::steady_clock::time_point lastWrite;
};

PushService::PushService(std::filesystem::path stateDir, PushSettings settings, Clock clock)
    : stateDir_(std::move(stateDir)), settings_(std::move(settings)), clock_(std::move(clock)) {}

PushService::~PushService() { stop(); }

// An injected clock wins; otherwise this returns Unix time in whole seconds. Push expiry and event
// times both come from here.
int64_t PushService::now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Refuses a second start while running. The store is opened before the server exists, so a store
// failure leaves nothing to stop. The directory creation error is not reported on its own.
bool PushService::start(const std::string& host, int port, std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (http_) return fail("already running");
    std::error_code ignored;
    std::filesystem::create_directories(stateDir_, ignored);
    if (!store_.open(stateDir_ / "push-service.sqlite", error)) return false;
    {
        std::lock_guard lock(hubMutex_);
        // Reset under the lock, so a service restarted after stop() does not see the old flag and
        // end its streams at once.
        stopping_ = false;
    }
    auto server = std::make_unique<httplib::Server>();
    // Idle keep-alive connections hold a worker each until they time out, and stop() waits for
    // them; a second is plenty between one client's requests.
    server->set_keep_alive_timeout(1);
    // Each open event stream occupies a worker until it ends, so this pool size bounds the number
    // of concurrent streams plus other requests.
    server->new_task_queue = [] { return new httplib::ThreadPool(workerCount); };
    server->set_payload_max_length(maxRequestBytes);
    // Without SO_REUSEPORT (httplib's default adds it) a second service cannot share the port.
    server->set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    installRoutes(*server);
    // With port 0, httplib picks a free port and returns it; otherwise bound is the requested
    // port, or -1 on failure. Either way port_ holds the real port for baseUrl.
    int bound = port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) return fail("cannot listen on " + host + ":" + std::to_string(port));
    auto* raw = server.get();
    // listen_after_bind blocks, so it runs on thread_. start polls every millisecond until the
    // server reports running, so requests are accepted once start returns true.
    thread_ = std::thread([raw] { raw->listen_after_bind(); });
    while (!raw->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // http_ is set only after listening has begun, so from here stop() and a second start() see a
    // running service.
    http_ = std::move(server);
    host_ = host;
    port_ = bound;
    return true;
}

// stopping_ is set and waiters are woken first, so every pump returns false within its wait and
// frees its worker. Only then can http_->stop() finish and the listen thread be joined.
void PushService::stop() {
    if (!http_) return;
    {
        std::lock_guard lock(hubMutex_);
        stopping_ = true;
    }
    hubChanged_.notify_all();
    http_->stop();
    thread_.join();
    http_.reset();
}

std::string PushService::baseUrl() const {
    auto address = host_ == "0.0.0.0" || host_.empty() ? std::string("127.0.0.1") : host_;
    if (address.find(':') != std::string::npos) address = "[" + address + "]";
    return "http://" + address + ":" + std::to_string(port_);
}

void PushService::installRoutes(httplib::Server& server) {
    // Wraps a member handler in a Handler that captures this. The server must not outlive the
    // service; the destructor's stop() resets http_ after joining the listen thread.
    auto route = [this](void (PushService::*handler)(const httplib::Request&, httplib::Response&)) {
        return httplib::Server::Handler(
            [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); });
    };
    server.Post("/v1/devices", route(&PushService::registerDevice));
    server.Delete("/v1/devices/self", route(&PushService::removeDevice));
    server.Get("/v1/stream", route(&PushService::openStream));
    server.Post("/v1/pushes", route(&PushService::sendPush));
    server.Post("/v1/attribution/events", route(&PushService::recordEvent));
    server.Get("/v1/attribution/events", route(&PushService::listEvents));
    // Fills in a JSON error body for statuses that httplib or a route set without a body, such as
    // 404 for an unknown path or 413 for an oversized body. A body a handler already wrote is left
    // alone.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        replyError(res, res.status, errorCodeFor(res.status),
                   res.status == 404 ? "no such endpoint" : "the request was refused");
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (requestLog_) requestLog_(req.method + " " + req.path + " " + std::to_string(res.status));
    });
}

bool PushService::publisherAllowed(const httplib::Request& req) const {
    auto given = bearer(req);
    const auto& secret = settings_.publisherSecret;
    // The lengths are compared first, then the bytes in constant time, so the time taken does not
    // depend on how many leading bytes match.
    return given.size() == secret.size() && CRYPTO_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

void PushService::registerDevice(const httplib::Request& req, httplib::Response& res) {
    auto body = bodyObject(req, res);
    if (!body) return;
    auto app = requiredString(*body, "app", 128, res);
    if (!app) return;
    auto name = requiredString(*body, "name", 256, res);
    if (!name) return;
    // The token is generated by the service; the client supplies only app and name.
    Device device{randomToken(), *app, *name};
    if (device.token.empty() || !store_.addDevice(device)) {
        replyError(res, 500, "internal_error", "the device could not be registered");
        return;
    }
    replyJson(res, 201, {{"deviceToken", device.token}});
}

void PushService::removeDevice(const httplib::Request& req, httplib::Response& res) {
    auto token = bearer(req);
    // A missing token and a token the store does not remove both get the same 401.
    if (token.empty() || !store_.removeDevice(token)) {
        replyError(res, 401, "unauthorized", "a registered device token is required");
        return;
    }
    res.status = 204;
}

void PushService::openStream(const httplib::Request& req, httplib::Response& res) {
    auto token = bearer(req);
    if (token.empty() || !store_.device(token)) {
        replyError(res, 401, "unauthorized", "a registered device token is required");
        return;
    }
    {
        std::lock_guard lock(hubMutex_);
        // Counted per token, since one device may hold several streams. sendPush reads these
        // counts to report how many targets are connected.
        ++openStreams_[token];
    }
    auto stream = std::make_shared<Stream>();
    stream->token = token;
    res.set_header("Cache-Control", "no-store");
    // httplib calls the provider again as long as it returns true. The release callback runs when
    // the stream ends: it lowers the count and erases the entry at zero, so openStreams_ holds
    // only tokens with open streams.
    res.set_chunked_content_provider(
        "text/event-stream", [this, stream](size_t, httplib::DataSink& sink) { return pump(*stream, sink); },
        [this, stream](bool) {
            std::lock_guard lock(hubMutex_);
            if (--openStreams_[stream->token] == 0) openStreams_.erase(stream->token);
        });
}

// Called by the worker as long as it returns true: writes every push waiting for the device,
// then waits (briefly, so a stopping server is not held up) for the next one.
bool PushService::pump(Stream& stream, httplib::DataSink& sink) {
    auto write = [&](const std::string& text) {
        if (!sink.write(text.data(), text.size())) return false;
        stream.lastWrite = std::chrono::steady_clock::now();
        return true;
    };
    if (!stream.greeted) {
        stream.greeted = true;
        // The preamble, written once per stream, tells the client to reconnect after 1000 ms and
        // sends a comment line.
        if (!write("retry: 1000\n: connected\n\n")) return false;
    }
    uint64_t seen = 0;
    {
        std::lock_guard lock(hubMutex_);
        if (stopping_) return false;
        // The generation is read before the queue is drained. A push enqueued during the drain
        // then bumps the counter past seen, and the wait below returns at once instead of missing
        // it.
        seen = generation_[stream.token];
    }
    // A push leaves the store only while its connection is still alive, and goes back when
    // the write fails, so a device that went away gets it on its next connection.
    while (sink.is_writable()) {
        auto push = store_.takeNext(stream.token, now());
        if (!push) break;
        // Each push becomes one event with the store's push id and the stored payload text. That
        // text is compact JSON from dump and holds no raw newline that could split the data line.
        if (!write("id: " + std::to_string(push->id) + "\nevent: push\ndata: " + push->payload + "\n\n")) {
            store_.putBack(*push);
            return false;
        }
    }
    // A sink that is no longer writable ends the stream.
    if (!sink.is_writable()) return false;
    {
        std::unique_lock lock(hubMutex_);
        // Waits up to one second for a new push or a stop. The timeout bounds how long a stopping
        // server or a vanished client holds this worker.
        hubChanged_.wait_for(lock, std::chrono::seconds(1),
                             [&] { return stopping_ || generation_[stream.token] != seen; });
        if (stopping_) return false;
    }
    // A keep-alive comment goes out only after keepAliveSeconds without a write. With 15, an idle
    // stream wakes every second and writes a keep-alive roughly every fifteen.
    if (std::chrono::steady_clock::now() - stream.lastWrite >= std::chrono::seconds(settings_.keepAliveSeconds))
        return write(": keep-alive\n\n");
    return true;
}

void PushService::sendPush(const httplib::Request& req, httplib::Response& res) {
    // The secret is checked before the body is read, so a wrong secret gets 401 even when the body
    // is malformed.
    if (!publisherAllowed(req)) {
        replyError(res, 401, "unauthorized", "the publisher secret is missing or wrong");
        return;
    }
    auto body = bodyObject(req, res);
    if (!body) return;
    auto app = requiredString(*body, "app", 128, res);
    if (!app) return;
    auto payload = body->find("payload");
    if (payload == body->end()) {
        replyError(res, 400, "bad_request", "\"payload\" is missing");
        return;
    }
    if (auto problem = payloadProblem(*payload)) {
        // An oversized payload gets 413 and any other problem gets 400. Because payloadProblem
        // checks size last, a payload that is both malformed and oversized gets 413 with the shape
        // reason.
        replyError(res, payload->dump().size() > maxPayloadBytes ? 413 : 400,
                   payload->dump().size() > maxPayloadBytes ? "payload_too_large" : "bad_request", *problem);
        return;
    }
    std::vector<std::string> targets;
    // With "device", the token must belong to the same app, or the reply is 404. Without it, every
    // device the store lists for the app is targeted, which may be none, giving devices 0.
    if (body->contains("device")) {
        auto token = requiredString(*body, "device", 128, res);
        if (!token) return;
        auto device = store_.device(*token);
        if (!device || device->app != *app) {
            replyError(res, 404, "unknown_device", "no such device is registered for this application");
            return;
        }
        targets.push_back(*token);
    } else {
        targets = store_.devicesOf(*app);
    }
    auto text = payload->dump();
    // Expiry is fixed once per request. With now 1000 and queuedLifetimeSeconds 3600, every
    // target's push expires at 4600.
    auto expiresAt = now() + settings_.queuedLifetimeSeconds;
    for (const auto& token : targets) {
        // A failed enqueue stops with 500, and pushes already queued for earlier targets stay
        // queued.
        if (!store_.enqueue(token, text, expiresAt, settings_.maxQueuedPerDevice)) {
            replyError(res, 500, "internal_error", "the push could not be kept");
            return;
        }
    }
    // Generations are bumped only after every enqueue, so a woken pump always finds the push in
    // the store.
    int connected = 0;
    {
        std::lock_guard lock(hubMutex_);
        for (const auto& token : targets) {
            ++generation_[token];
            connected += openStreams_.count(token) ? 1 : 0;
        }
    }
    hubChanged_.notify_all();
    // devices counts the targets; connected counts those with at least one open stream at this
    // moment.
    replyJson(res, 200, {{"devices", targets.size()}, {"connected", connected}});
}

void PushService::recordEvent(const httplib::Request& req, httplib::Response& res) {
    auto body = bodyObject(req, res);
    if (!body) return;
    auto appToken = requiredString(*body, "appToken", 128, res);
    if (!appToken) return;
    auto kind = requiredString(*body, "kind", 16, res);
    if (!kind) return;
    if (*kind != "install" && *kind != "session" && *kind != "conversion") {
        replyError(res, 400, "bad_request", "\"kind\" must be \"install\", \"session\" or \"conversion\"");
        return;
    }
    // The time comes from now(), and the id starts at 0; the reply uses the id addEvent returns.
    AttributionEvent event{0, *appToken, *kind, std::nullopt, now()};
    auto value = body->find("value");
    // A conversion requires a value from 0 to 63, and install and session refuse one. A conversion
    // with 64 or 2.5, or a session with any value, gets 400.
    if (*kind == "conversion") {
        if (value == body->end() || !value->is_number_integer() || value->get<long long>() < 0 ||
            value->get<long long>() > maxConversionValue) {
            replyError(res, 400, "bad_request",
                       "a conversion needs a \"value\" from 0 to " + std::to_string(maxConversionValue));
            return;
        }
        event.value = value->get<int>();
    } else if (value != body->end()) {
        replyError(res, 400, "bad_request", "only a conversion carries a \"value\"");
        return;
    }
    auto id = store_.addEvent(event);
    if (!id) {
        replyError(res, 500, "internal_error", "the event could not be recorded");
        return;
    }
    replyJson(res, 201, {{"id", *id}, {"time", event.time}});
}

void PushService::listEvents(const httplib::Request& req, httplib::Response& res) {
    if (!publisherAllowed(req)) {
        replyError(res, 401, "unauthorized", "the publisher secret is missing or wrong");
        return;
    }
    // appToken is read from the query string, and a missing or empty one gets 400.
    auto appToken = req.get_param_value("appToken");
    if (appToken.empty()) {
        replyError(res, 400, "bad_request", "the query needs an \"appToken\"");
        return;
    }
    json events = json::array();
    for (const auto& event : store_.events(appToken)) {
        json item{{"id", event.id}, {"kind", event.kind}, {"time", event.time}};
        // value appears only on events that carry one, which recordEvent allows only for
        // conversions.
        if (event.value) item["value"] = *event.value;
        events.push_back(std::move(item));
    }
    replyJson(res, 200, {{"appToken", appToken}, {"events", events}});
}

}  // namespace pushservice
