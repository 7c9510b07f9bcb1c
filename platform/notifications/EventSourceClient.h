#pragma once
// A Server-Sent Events client over libcurl: one long-lived GET on a thread of its own, parsed
// into events as the text arrives, reconnected after every end or failure with back-off.
//
// Back-off: the first retry waits the server's "retry:" value (else `initialRetry`); each
// further failure in a row doubles the wait, up to `maximumRetry`, with up to a fifth taken off
// at random so that many clients do not come back at once. A stream that opened resets it.
// Reconnections send the last event id seen ("Last-Event-ID").
//
// Plain http:// only to loopback hosts; anything else needs https, verified. While the process's
// network is switched off (NetworkConditioner) every attempt fails at once.
//
// Callbacks run on the client's thread, one at a time. The stream is no outstanding work for
// IdlingResources: it is open for the whole run. Construct, start and stop from one thread;
// the destructor stops the client and waits for its thread.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

struct ServerSentEvent {
    std::string id;
    std::string type = "message";
    std::string data;
};

// The event-stream format's line parser; fed with text in pieces of any size.
class ServerSentEventParser {
public:
    using Dispatch = std::function<void(const ServerSentEvent&)>;
    explicit ServerSentEventParser(Dispatch dispatch) : dispatch_(std::move(dispatch)) {}
    void feed(std::string_view text);
    // A new connection: a half-read line and an unfinished event are dropped.
    void reset();
    const std::string& lastEventId() const { return lastEventId_; }
    // The latest "retry:" in milliseconds, or -1.
    long long retryMilliseconds() const { return retry_; }

private:
    void line(std::string_view text);

    Dispatch dispatch_;
    std::string pending_;
    bool afterCarriageReturn_ = false;
    bool first_ = true;
    std::string data_, type_, lastEventId_;
    bool hasData_ = false;
    long long retry_ = -1;
};

class EventSourceClient {
public:
    struct Options {
        std::string url;
        // Extra request headers ("Authorization: Bearer ...").
        std::vector<std::string> headers;
        Duration initialRetry = seconds(1);
        Duration maximumRetry = seconds(30);
        // A stream that brings nothing, not even a comment, for this long is taken as dead.
        Duration silenceLimit = seconds(60);
    };
    struct Callbacks {
        std::function<void()> onOpen;
        std::function<void(const ServerSentEvent&)> onEvent;
        // The stream ended or could not be opened; `httpStatus` is 0 when no answer came.
        // Return false to stop the client instead of reconnecting.
        std::function<bool(int httpStatus, const std::string& reason)> onError;
    };

    EventSourceClient(Options options, Callbacks callbacks);
    ~EventSourceClient();
    EventSourceClient(const EventSourceClient&) = delete;
    EventSourceClient& operator=(const EventSourceClient&) = delete;

    void start();
    // Ends the stream in progress and the waits between attempts; returns once the thread ended.
    // Not from a callback.
    void stop();

private:
    void run();
    bool attempt(int& status, std::string& reason);
    Duration nextDelay();

    Options options_;
    Callbacks callbacks_;
    ServerSentEventParser parser_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    int failuresInRow_ = 0;  // client thread only
    std::thread thread_;
};

}  // namespace platform
