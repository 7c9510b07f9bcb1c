/*
 * Parses a Server-Sent Events stream and keeps one GET open on a thread of its own. run() loops
 * over attempt(), which sets up a libcurl transfer whose write callback judges the first chunk and
 * then feeds the parser; the parser calls onEvent for each finished event. After each transfer,
 * onError decides whether to go on, and nextDelay() picks the wait. The parser's last event id and
 * retry value survive reset(), so every reconnection carries them. stopping_ is watched both by
 * the progress callback, which aborts a live transfer, and by the condition wait, which cuts a
 * back-off short.
 */
#include "platform/notifications/EventSourceClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "platform/net/NetworkConditioner.h"
#include "platform/net/URL.h"

namespace platform {

// ---- Parser

void ServerSentEventParser::reset() {
    // Only the half-read line and the unfinished event are cleared; lastEventId_ and retry_ are
    // kept, so the next connection sends Last-Event-ID and nextDelay() still sees the server's
    // retry.
    pending_.clear();
    afterCarriageReturn_ = false;
    first_ = true;
    data_.clear();
    type_.clear();
    hasData_ = false;
}

// Lines end at CR, LF or CR LF. A CR at the end of one piece is remembered, so an LF opening the
// next piece is skipped: "a\r" then "\nb\n" gives the lines "a" and "b", not an extra blank line
// that would dispatch an event early.
void ServerSentEventParser::feed(std::string_view text) {
    for (char c : text) {
        if (afterCarriageReturn_) {
            afterCarriageReturn_ = false;
            if (c == '\n') continue;  // CR LF ends one line
        }
        if (c == '\r' || c == '\n') {
            afterCarriageReturn_ = c == '\r';
            // The swap hands the finished line over and leaves pending_ empty for the next one.
            std::string done;
            done.swap(pending_);
            line(done);
        } else {
            pending_ += c;
        }
    }
}

void ServerSentEventParser::line(std::string_view text) {
    // Only the first line after a reset may lose a leading three-byte marker; first_ goes false
    // even when the marker is absent.
    if (first_) {
        first_ = false;
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    }
    // A blank line ends the event. It is dispatched only if a data line came, minus one trailing
    // newline, so "data: a", "data: b" and a blank line give "a\nb". The type falls back to
    // "message", and the id is the last one seen, carried over from earlier events.
    if (text.empty()) {
        if (hasData_) {
            ServerSentEvent event;
            event.id = lastEventId_;
            if (!type_.empty()) event.type = type_;
            event.data = data_;
            if (!event.data.empty() && event.data.back() == '\n') event.data.pop_back();
            dispatch_(event);
        }
        // Cleared even when nothing was dispatched, so an event: line without data does not leak
        // into the next event.
        data_.clear();
        type_.clear();
        hasData_ = false;
        return;
    }
    if (text.front() == ':') return;  // comment
    // A line without a colon is a field with an empty value, so a bare "data" appends an empty
    // line and still counts as data. Only one space after the colon is stripped.
    std::string_view field = text, value;
    if (auto colon = text.find(':'); colon != std::string_view::npos) {
        field = text.substr(0, colon);
        value = text.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    }
    if (field == "data") {
        data_.append(value);
        data_ += '\n';
        hasData_ = true;
    } else if (field == "event") {
        type_ = value;
    } else if (field == "id") {
        // An empty id is accepted and clears lastEventId_, so later reconnections send no
        // Last-Event-ID.
        if (value.find('\0') == std::string_view::npos) lastEventId_ = value;
    } else if (field == "retry") {
        // Only 1 to 11 digits are taken, so std::stoll cannot overflow or throw: "retry: 3000"
        // sets 3000 ms, while "retry: 3s" is ignored.
        if (!value.empty() && value.size() < 12 &&
            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            retry_ = std::stoll(std::string(value));
    }
}

// ---- Client

namespace {

// Per-attempt state reached by the libcurl callbacks through their user pointer. It lives on
// attempt()'s stack and is valid only during curl_easy_perform.
struct Transfer {
    EventSourceClient::Callbacks* callbacks;
    ServerSentEventParser* parser;
    std::atomic<bool>* stopping;
    CURL* curl;
    bool checked = false;
    bool open = false;
    std::string errorBody;
};

size_t onData(char* ptr, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    // The response is judged once, on its first chunk: status 200 and a type starting with
    // text/event-stream ("text/event-stream; charset=utf-8" passes). onOpen runs here, on the
    // client thread, before any event.
    if (!t.checked) {
        t.checked = true;
        long status = 0;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
        const char* type = nullptr;
        curl_easy_getinfo(t.curl, CURLINFO_CONTENT_TYPE, &type);
        t.open = status == 200 && type && std::string_view(type).substr(0, 17) == "text/event-stream";
        if (t.open && t.callbacks->onOpen) t.callbacks->onOpen();
    }
    if (!t.open) {
        // A refused response keeps at most 1024 bytes of its body for the error reason. The rest
        // is read and dropped, and returning n lets the transfer run to its end.
        if (t.errorBody.size() < 1024) t.errorBody.append(ptr, std::min(n, 1024 - t.errorBody.size()));
        return n;
    }
    t.parser->feed(std::string_view(ptr, n));
    return n;
}

// A nonzero return aborts the transfer. libcurl calls this regularly even while the stream is
// idle, so stop() ends a quiet stream without waiting for data.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
}

}  // namespace

EventSourceClient::EventSourceClient(Options options, Callbacks callbacks)
    : options_(std::move(options)), callbacks_(std::move(callbacks)), parser_([this](const ServerSentEvent& event) {
          if (callbacks_.onEvent) callbacks_.onEvent(event);
      }) {}

EventSourceClient::~EventSourceClient() { stop(); }

void EventSourceClient::start() {
    // A thread that ended by itself (onError returned false) is still joinable, so start() does
    // nothing until stop() has joined it.
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void EventSourceClient::stop() {
    {
        // Setting the flag under the mutex means run() cannot check its wait predicate, miss this
        // notify and then sleep a full delay.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// The base is the server's retry if any, else initialRetry, and never below 10 ms. It doubles once
// for each failure after the first, is capped at maximumRetry, then loses 0–20% at random. With 1
// s and 30 s, failures one to six give 1, 2, 4, 8, 16 and 30 s, so the fourth waits 6.4 to 8 s.
Duration EventSourceClient::nextDelay() {
    Duration base = parser_.retryMilliseconds() >= 0 ? std::chrono::milliseconds(parser_.retryMilliseconds())
                                                     : options_.initialRetry;
    base = std::max(base, Duration(std::chrono::milliseconds(10)));
    Duration delay = base;
    for (int i = 1; i < failuresInRow_ && delay < options_.maximumRetry; ++i) delay *= 2;
    delay = std::min(delay, options_.maximumRetry);
    static thread_local std::mt19937 random{std::random_device{}()};
    double cut = std::uniform_real_distribution<double>(0.0, 0.2)(random);
    return std::chrono::duration_cast<Duration>(delay * (1.0 - cut));
}

bool EventSourceClient::attempt(int& status, std::string& reason) {
    // status stays 0 for every way of failing before a response arrives.
    status = 0;
    if (NetworkConditioner::condition() == NetworkCondition::offline) {
        reason = "the network is switched off";
        return false;
    }
    auto url = URL::parse(options_.url);
    if (!url || (url->scheme() != "https" && !(url->scheme() == "http" && url->isLoopbackHost()))) {
        reason = "not an https address, nor plain http to this machine: " + options_.url;
        return false;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        reason = "libcurl could not start a transfer";
        return false;
    }
    // Resets per attempt so a half-received event from the last connection is never completed by
    // the new one.
    parser_.reset();
    Transfer transfer{&callbacks_, &parser_, &stopping_, curl};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: text/event-stream");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    if (!parser_.lastEventId().empty())
        headers = curl_slist_append(headers, ("Last-Event-ID: " + parser_.lastEventId()).c_str());
    for (const auto& h : options_.headers) headers = curl_slist_append(headers, h.c_str());

    curl_easy_setopt(curl, CURLOPT_URL, options_.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Loopback addresses bypass any configured proxy.
    if (url->isLoopbackHost()) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // The transfer is aborted when it moves under one byte per second for silenceLimit whole
    // seconds: 60 s gives 60, 1.5 s truncates to 1, and anything under 1 s is raised to 1.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(
        curl, CURLOPT_LOW_SPEED_TIME,
        std::max(1L,
                 static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(options_.silenceLimit).count())));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    CURLcode code = curl_easy_perform(curl);
    long httpStatus = 0;
    // The status is read before curl_easy_cleanup, after which the handle is gone.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    status = static_cast<int>(httpStatus);
    // A stream that opened counts as opened even if it broke later. Its reason is libcurl's error
    // text, or "the stream ended" on a clean close.
    if (transfer.open) {
        reason = code == CURLE_OK ? "the stream ended" : curl_easy_strerror(code);
        return true;
    }
    // Otherwise a transport error gives libcurl's text, and a finished non-stream answer gives
    // "HTTP 503: " followed by the start of its body.
    if (code != CURLE_OK && code != CURLE_WRITE_ERROR)
        reason = curl_easy_strerror(code);
    else
        reason = "HTTP " + std::to_string(httpStatus) + (transfer.errorBody.empty() ? "" : ": " + transfer.errorBody);
    return false;
}

void EventSourceClient::run() {
    while (!stopping_) {
        int status = 0;
        std::string reason;
        bool opened = attempt(status, reason);
        // Checked again so that a stop which aborted the transfer ends the loop with no onError
        // call and no wait.
        if (stopping_) break;
        // An attempt that opened restarts the count at 1, so the next wait is the bare base.
        failuresInRow_ = opened ? 1 : failuresInRow_ + 1;
        if (callbacks_.onError && !callbacks_.onError(status, reason)) break;
        std::unique_lock lock(mutex_);
        // The predicate makes stop() end the wait at once instead of after the full delay.
        wake_.wait_for(lock, nextDelay(), [this] { return stopping_.load(); });
    }
}

}  // namespace platform
