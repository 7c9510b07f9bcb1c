#pragma once
// The HTTP loader: libcurl's multi interface driven by one thread of its own, with any number
// of transfers in flight and connections kept alive and reused between them.
//
// Rules every transfer follows:
// - TLS peers and host names are verified; plain http:// is sent only to loopback hosts
//   (localhost, 127.0.0.0/8, ::1), and always directly, never through a proxy. Any other
//   plain-HTTP address fails with URLErrorCode::insecureConnectionRefused before a connection
//   is made. https:// requests honour the user's proxy environment (https_proxy, all_proxy,
//   no_proxy), tunnelled with CONNECT.
// - Redirects are followed to https:// addresses only.
// - A body whose length the server announces is received into one buffer of that size, up to
//   the request's maximumBodyLength; a reply past that ceiling fails as soon as it shows.
// - A transfer slower than the configured low-speed limit for its whole low-speed time fails
//   with URLErrorCode::timedOut, so that a trickle cannot keep it alive.
// - While the network conditioner is offline, every request fails at once with
//   URLErrorCode::notConnectedToInternet, loopback included; transfers under way when it goes
//   offline fail with URLErrorCode::networkConnectionLost.
//
// Threads: any thread may make, resume and cancel tasks. Completions run on the session's
// delegate queue, a serial queue of its own (never the main thread), one at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

namespace platform {

class ObserverToken;
class URLSessionDataTask;
class URLSessionLoader;

// Success: data (possibly empty) and response, no error, whatever the HTTP status.
// Failure: an error of kURLErrorDomain, no data.
using DataTaskCompletion =
    std::function<void(std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<Error> error)>;

struct URLSessionConfiguration {
    long httpMaximumConnectionsPerHost = 6;
    std::string delegateQueueLabel = "velmora.urlsession";
    // A transfer that moves fewer than lowSpeedLimit bytes a second, on average over
    // lowSpeedTimeSeconds, fails (waiting for the reply counts as slow).
    long lowSpeedLimit = 1024;
    long lowSpeedTimeSeconds = 30;
};

class URLSession {
public:
    // The process-wide loader, made on first use and kept until exit.
    static URLSession& shared();

    explicit URLSession(URLSessionConfiguration configuration = {});
    // Stops the loader thread. Transfers still in flight end without their completions;
    // completions already queued still run.
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    // A suspended task; resume() starts it. Its completion runs exactly once (cancel() included).
    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, DataTaskCompletion completion);
    // A plain GET of `url`.
    std::shared_ptr<URLSessionDataTask> dataTask(const std::string& url, DataTaskCompletion completion);

    DispatchQueue& delegateQueue() { return *delegateQueue_; }

    // The tasks of this session that have not completed (suspended or running), oldest first;
    // for cancelling what a caller gives up on.
    std::vector<std::shared_ptr<URLSessionDataTask>> allTasks() const;

    struct Statistics {
        std::uint64_t transfersCompleted = 0;
        std::uint64_t connectionsOpened = 0;  // new connections; the rest reused a kept-alive one
    };
    Statistics statistics() const;

private:
    std::unique_ptr<DispatchQueue> delegateQueue_;
    std::shared_ptr<URLSessionLoader> loader_;
    std::unique_ptr<ObserverToken> conditionObserver_;
    mutable std::mutex tasksMutex_;
    mutable std::vector<std::weak_ptr<URLSessionDataTask>> tasks_;  // GUARDED_BY(tasksMutex_)
};

}  // namespace platform
