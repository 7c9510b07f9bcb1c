#include "platform/net/URLSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/foundation/IdlingResources.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetworkConditioner.h"
#include "platform/net/URL.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/net/URLSessionLoader_internal.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The most a transfer reserves up front for an announced body; beyond it the buffer grows.
constexpr std::int64_t kMaxReservation = std::int64_t{4} << 30;
constexpr long kReceiveBufferSize = 128 * 1024;
// Bodies from this size on ask for huge pages and have their buffer faulted in by a helper
// thread while the bytes arrive: the first touch of fresh memory costs more than the copying
// itself (on a virtual machine, several times more), and the receiving thread should not wait
// on it.
constexpr std::size_t kPrefaultFrom = 8 * 1024 * 1024;
constexpr std::size_t kPrefaultStep = 2 * 1024 * 1024;
constexpr std::size_t kPrefaultThreads = 2;
// How far ahead of the bytes received the pages are faulted in: a length announced but never
// sent costs no more memory than this.
constexpr std::size_t kPrefaultAhead = 256 * 1024 * 1024;
constexpr long kMaxWaitMillis = 1000;

void initializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Faults in the reserved storage of a large body ahead of the receiving thread, at most
// kPrefaultAhead beyond the bytes received. The bytes are never written here
// (MADV_POPULATE_WRITE only maps pages), so the receiver may fill the same pages at the same
// time. Called on the loader thread only; stop() must run before the storage is released or
// moved.
class BodyPrefaulter {
public:
    BodyPrefaulter() = default;
    BodyPrefaulter(const BodyPrefaulter&) = delete;
    BodyPrefaulter& operator=(const BodyPrefaulter&) = delete;
    ~BodyPrefaulter() { stop(); }

    void start(Bytes& buffer) {
        stop();
        if (buffer.capacity() < kPrefaultFrom) return;
        static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
        const auto begin = (base + pageSize - 1) & ~(pageSize - 1);
        const auto end = (base + buffer.capacity()) & ~(pageSize - 1);
        if (end <= begin) return;
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        stopping_ = false;
        received_ = buffer.size();
        // Several threads, each taking every n-th step: a virtual machine's first touch of a
        // page is slow on the host side, and those faults proceed in parallel.
        try {
            for (std::size_t i = 0; i < kPrefaultThreads; ++i)
                threads_.emplace_back([this, base, begin, end, i] { faultIn(base, begin + i * kPrefaultStep, end); });
        } catch (const std::exception&) {
            stop();  // no threads to spare: the receiver faults the pages itself
        }
    }

    // The body has grown to `size` bytes.
    void advance(std::size_t size) {
        if (threads_.empty() || size / kPrefaultStep == received_.load(std::memory_order_relaxed) / kPrefaultStep)
            return;
        received_.store(size);
        received_.notify_all();
    }

    void stop() {
        if (threads_.empty()) return;
        stopping_ = true;
        received_.fetch_add(1);
        received_.notify_all();
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }

private:
    // One thread's share: every kPrefaultThreads-th step from `from`, each once the bytes
    // received come within kPrefaultAhead of it.
    void faultIn(std::uintptr_t base, std::uintptr_t from, std::uintptr_t end) {
        for (auto at = from; at < end; at += kPrefaultThreads * kPrefaultStep) {
            for (;;) {
                if (stopping_.load()) return;
                const std::size_t received = received_.load();
                if (at < base + received + kPrefaultAhead) break;
                received_.wait(received);
            }
            // Kernels without MADV_POPULATE_WRITE: the receiver faults the pages itself.
            if (::madvise(reinterpret_cast<void*>(at), std::min<std::uintptr_t>(kPrefaultStep, end - at),
                          MADV_POPULATE_WRITE) != 0)
                return;
        }
    }

    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> received_{0};
};

// How a request in flight is named while a host waits for it: method and address without the
// query, path segments long enough to be a link's secret elided.
std::string idlingDescription(const std::string& method, std::string_view url) {
    constexpr std::size_t kLongestSegment = 24;
    url = url.substr(0, std::min(url.find('?'), url.find('#')));
    const auto authority = url.find("://");
    const auto pathStart = url.find('/', authority == std::string_view::npos ? 0 : authority + 3);
    std::string out = "HTTP " + method + " " + std::string(url.substr(0, pathStart));
    if (pathStart == std::string_view::npos) return out;
    std::string_view path = url.substr(pathStart + 1);
    for (;;) {
        const auto slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        out += '/';
        out += segment.size() > kLongestSegment ? std::string_view("…") : segment;
        if (slash == std::string_view::npos) return out;
        path.remove_prefix(slash + 1);
    }
}

URLErrorCode errorCodeFor(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT: return URLErrorCode::cannotConnectToHost;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return URLErrorCode::cannotFindHost;
    case CURLE_OPERATION_TIMEDOUT: return URLErrorCode::timedOut;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return URLErrorCode::networkConnectionLost;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return URLErrorCode::serverCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED: return URLErrorCode::secureConnectionFailed;
    case CURLE_UNSUPPORTED_PROTOCOL: return URLErrorCode::unsupportedURL;
    case CURLE_URL_MALFORMAT: return URLErrorCode::badURL;
    case CURLE_TOO_MANY_REDIRECTS: return URLErrorCode::httpTooManyRedirects;
    case CURLE_WEIRD_SERVER_REPLY: return URLErrorCode::badServerResponse;
    case CURLE_ABORTED_BY_CALLBACK: return URLErrorCode::cancelled;
    default: return URLErrorCode::unknown;
    }
}

}  // namespace

// Everything here belongs to the loader thread once begin() has run.
struct URLSessionLoader::Transfer {
    std::uint64_t id = 0;
    std::shared_ptr<URLSessionDataTask> task;  // running tasks live while their transfer does
    URLRequest request;
    std::string url;
    DataTaskCompletion completion;
    IdlingResources::Token inFlight;  // until the completion is on the delegate queue
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    Bytes body;
    BodyPrefaulter prefaulter;  // declared after body: stops before the body goes
    HTTPURLResponse response;
    std::int64_t announcedLength = -1;
    bool direct = false;    // plain HTTP to this computer: never through a proxy
    bool exceeded = false;  // the body passed request.maximumBodyLength
    Clock::time_point lastActivity;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }

    static size_t onHeader(char* buffer, size_t size, size_t count, void* user);
    static size_t onBody(char* buffer, size_t size, size_t count, void* user);
    static int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow);
};

size_t URLSessionLoader::Transfer::onHeader(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    t->lastActivity = Clock::now();
    std::string_view line = trimmed(std::string_view(buffer, length));
    if (line.starts_with("HTTP/")) {
        // A new response begins (redirect, 100 Continue): forget the previous one's fields.
        t->response.allHeaderFields.clear();
        t->announcedLength = -1;
        t->prefaulter.stop();
        t->body.clear();
        if (auto space = line.find(' '); space != std::string_view::npos)
            t->response.statusCode = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    } else if (line.empty()) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
            length = t->announcedLength;
        t->response.expectedContentLength = length;
        // The body of a redirect is not delivered; every other reply's announced length counts.
        const bool redirect = t->response.statusCode >= 300 && t->response.statusCode < 400;
        const auto& maximum = t->request.maximumBodyLength;
        if (maximum && !redirect && length > 0 && static_cast<std::uint64_t>(length) > *maximum) {
            t->exceeded = true;
            return 0;  // ends the transfer before anything is reserved
        }
        std::int64_t reservation = std::min<std::int64_t>(length, kMaxReservation);
        if (maximum)
            reservation = std::min<std::int64_t>(
                reservation, static_cast<std::int64_t>(std::min<std::size_t>(*maximum, kMaxReservation)));
        if (reservation > 0 && t->body.capacity() < static_cast<size_t>(reservation)) {
            try {
                t->prefaulter.stop();
                t->body.reserve(static_cast<size_t>(reservation));
                t->prefaulter.start(t->body);
            } catch (const std::bad_alloc&) {
                // A length we cannot reserve: the buffer grows as the bytes come.
            }
        }
    } else if ((buffer[0] == ' ' || buffer[0] == '\t') && !t->response.allHeaderFields.empty()) {
        t->response.allHeaderFields.back().second += " " + std::string(line);
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string name(trimmed(line.substr(0, colon)));
        std::string value(trimmed(line.substr(colon + 1)));
        if (equalsIgnoringCase(name, "Content-Length")) t->announcedLength = std::atoll(value.c_str());
        t->response.allHeaderFields.emplace_back(std::move(name), std::move(value));
    }
    return length;
}

size_t URLSessionLoader::Transfer::onBody(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    t->lastActivity = Clock::now();
    // Decoded bytes count: a small compressed reply may expand without bound.
    if (const auto& maximum = t->request.maximumBodyLength; maximum && t->body.size() + length > *maximum) {
        t->exceeded = true;
        return 0;  // ends the transfer with a write error
    }
    // Growing past the reservation moves the storage: the prefaulter must be done with it.
    if (t->body.size() + length > t->body.capacity()) t->prefaulter.stop();
    try {
        t->body.insert(t->body.end(), buffer, buffer + length);
        t->prefaulter.advance(t->body.size());
    } catch (const std::bad_alloc&) {
        return 0;  // ends the transfer with a write error
    }
    return length;
}

int URLSessionLoader::Transfer::onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (dlnow != t->lastDown || ulnow != t->lastUp) {
        t->lastDown = dlnow;
        t->lastUp = ulnow;
        t->lastActivity = Clock::now();
    }
    return 0;
}

URLSessionLoader::URLSessionLoader(const URLSessionConfiguration& configuration, DispatchQueue& delegateQueue)
    : delegateQueue_(delegateQueue),
      lowSpeedLimit_(configuration.lowSpeedLimit),
      lowSpeedTimeSeconds_(configuration.lowSpeedTimeSeconds) {
    initializeCurlOnce();
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, configuration.httpMaximumConnectionsPerHost);
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    thread_ = std::thread([this] { run(); });
}

URLSessionLoader::~URLSessionLoader() { shutdown(); }

void URLSessionLoader::shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    if (thread_.joinable()) thread_.join();
    for (auto& [id, transfer] : active_) curl_multi_remove_handle(multi_, transfer->easy);
    active_.clear();
    {
        std::lock_guard lock(mutex_);
        pendingStarts_.clear();
    }
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
}

void URLSessionLoader::deliver(DataTaskCompletion completion, std::optional<Data> data,
                               std::optional<HTTPURLResponse> response, std::optional<Error> error) {
    if (!completion) return;
    delegateQueue_.async(
        [completion = std::move(completion), data = std::move(data), response = std::move(response),
         error = std::move(error)]() mutable { completion(std::move(data), std::move(response), std::move(error)); });
}

void URLSessionLoader::start(const std::shared_ptr<URLSessionDataTask>& task, DataTaskCompletion completion) {
    const URLRequest& request = task->originalRequest();
    auto fail = [&](URLErrorCode code) {
        task->markCompleted();
        deliver(std::move(completion), std::nullopt, std::nullopt, makeURLError(code, request.url));
    };
    auto url = URL::parse(request.url);
    if (!url) return fail(URLErrorCode::badURL);
    if (url->scheme() != "http" && url->scheme() != "https") return fail(URLErrorCode::unsupportedURL);
    if (url->scheme() == "http" && !url->isLoopbackHost()) return fail(URLErrorCode::insecureConnectionRefused);
    if (NetworkConditioner::condition() == NetworkCondition::offline) return fail(URLErrorCode::notConnectedToInternet);

    auto transfer = std::make_unique<Transfer>();
    transfer->id = task->taskIdentifier();
    transfer->task = task;
    transfer->request = request;
    transfer->url = url->absoluteString();
    transfer->direct = url->scheme() == "http";
    transfer->completion = std::move(completion);
    transfer->inFlight = IdlingResources::shared().begin(idlingDescription(request.httpMethod, transfer->url));
    // Woken under mutex_, so that shutdown() cannot free the multi handle in between.
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    pendingStarts_.push_back(std::move(transfer));
    curl_multi_wakeup(multi_);
}

void URLSessionLoader::loseActiveTransfers() {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    losingActive_ = true;
    curl_multi_wakeup(multi_);
}

void URLSessionLoader::cancel(std::uint64_t taskId) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    pendingCancels_.push_back(taskId);
    curl_multi_wakeup(multi_);
}

URLSession::Statistics URLSessionLoader::statistics() const {
    std::lock_guard lock(mutex_);
    return statistics_;
}

void URLSessionLoader::begin(std::unique_ptr<Transfer> owned) {
    Transfer* t = owned.get();
    t->easy = curl_easy_init();
    CURL* e = t->easy;
    const URLRequest& request = t->request;
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Velmora/0.1");
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, lowSpeedLimit_);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, lowSpeedTimeSeconds_);
    if (t->direct) {
        // Plain HTTP carries secrets in the clear (the token request's credentials): it goes to
        // this computer directly, whatever http_proxy or all_proxy say.
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    }

    const std::string& method = request.httpMethod;
    const bool sendsBody = method != "GET" && method != "HEAD";
    if (method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (method == "POST")
            curl_easy_setopt(e, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        static const char kEmpty[] = "";
        const auto* bytes = request.httpBody.empty() ? kEmpty : reinterpret_cast<const char*>(request.httpBody.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.httpBody.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, bytes);
    }
    bool hasContentType = false;
    for (const auto& [name, value] : request.allHTTPHeaderFields) {
        if (equalsIgnoringCase(name, "Content-Type")) hasContentType = true;
        // "Name;" is how curl sends a field with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    // curl would add a form Content-Type to every body and "Expect: 100-continue" to large ones.
    if (sendsBody && !hasContentType) t->headerList = curl_slist_append(t->headerList, "Content-Type:");
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    t->lastActivity = Clock::now();
    const std::uint64_t id = t->id;
    active_.emplace(id, std::move(owned));
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) finish(t, makeURLError(URLErrorCode::unknown, t->url));
}

void URLSessionLoader::finish(Transfer* t, std::optional<Error> error) {
    curl_multi_remove_handle(multi_, t->easy);
    auto it = active_.find(t->id);
    if (it == active_.end()) return;
    std::unique_ptr<Transfer> owned = std::move(it->second);
    active_.erase(it);

    long connects = 0;
    curl_easy_getinfo(t->easy, CURLINFO_NUM_CONNECTS, &connects);
    {
        std::lock_guard lock(mutex_);
        statistics_.transfersCompleted++;
        statistics_.connectionsOpened += static_cast<std::uint64_t>(std::max(0L, connects));
    }
    t->prefaulter.stop();
    t->task->markCompleted();
    if (error) {
        deliver(std::move(t->completion), std::nullopt, std::nullopt, std::move(error));
        return;
    }
    char* effective = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
    t->response.url = effective ? effective : t->url;
    deliver(std::move(t->completion), Data(std::move(t->body)), std::move(t->response), std::nullopt);
}

void URLSessionLoader::expireIdleTransfers() {
    const auto now = Clock::now();
    std::vector<Transfer*> expired;
    for (auto& [id, t] : active_)
        if (now - t->lastActivity >= t->request.timeoutInterval) expired.push_back(t.get());
    for (Transfer* t : expired) finish(t, makeURLError(URLErrorCode::timedOut, t->url));
}

long URLSessionLoader::nextWaitMillis() {
    long wait = kMaxWaitMillis;
    long curlWait = -1;
    curl_multi_timeout(multi_, &curlWait);
    if (curlWait >= 0) wait = std::min(wait, curlWait);
    const auto now = Clock::now();
    for (auto& [id, t] : active_) {
        const auto left = t->lastActivity + t->request.timeoutInterval - now;
        const long ms = static_cast<long>(std::ceil(std::chrono::duration<double, std::milli>(left).count()));
        wait = std::min(wait, std::max(0L, ms));
    }
    return wait;
}

void URLSessionLoader::run() {
    for (;;) {
        std::deque<std::unique_ptr<Transfer>> starts;
        std::vector<std::uint64_t> cancels;
        bool losingActive = false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            starts.swap(pendingStarts_);
            cancels.swap(pendingCancels_);
            std::swap(losingActive, losingActive_);
        }
        if (losingActive) {
            std::vector<Transfer*> lost;
            for (auto& [id, t] : active_) lost.push_back(t.get());
            for (Transfer* t : lost) finish(t, makeURLError(URLErrorCode::networkConnectionLost, t->url));
        }
        for (auto& transfer : starts) begin(std::move(transfer));
        for (std::uint64_t id : cancels)
            if (auto it = active_.find(id); it != active_.end())
                finish(it->second.get(), makeURLError(URLErrorCode::cancelled, it->second->url));

        int running = 0;
        curl_multi_perform(multi_, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            const CURLcode result = message->data.result;
            if (result == CURLE_OK) {
                finish(t, std::nullopt);
            } else if (t->exceeded) {
                finish(t, makeURLError(URLErrorCode::dataLengthExceedsMaximum, t->url));
            } else {
                const std::string detail = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(result);
                finish(t, makeURLError(errorCodeFor(result), t->url, detail));
            }
        }
        expireIdleTransfers();
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(nextWaitMillis()), nullptr);
    }
}

// URLSession

URLSession& URLSession::shared() {
    // Never destroyed: completions may still be on their way while the process exits.
    static URLSession* session = new URLSession();
    return *session;
}

URLSession::URLSession(URLSessionConfiguration configuration)
    : delegateQueue_(std::make_unique<DispatchQueue>(configuration.delegateQueueLabel)),
      loader_(std::make_shared<URLSessionLoader>(configuration, *delegateQueue_)) {
    // Transfers under way when the conditioner takes the network away end as a lost connection.
    std::weak_ptr<URLSessionLoader> loader = loader_;
    conditionObserver_ = NotificationCenter::defaultCenter().addObserver(
        NetworkConditioner::kNetworkConditionChangedNotification, nullptr, [loader](const Notification&) {
            if (NetworkConditioner::condition() != NetworkCondition::offline) return;
            if (auto strong = loader.lock()) strong->loseActiveTransfers();
        });
}

URLSession::~URLSession() {
    conditionObserver_.reset();
    loader_->shutdown();
    loader_.reset();
    delegateQueue_.reset();
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request, DataTaskCompletion completion) {
    auto task =
        std::make_shared<URLSessionDataTask>(loader_, std::move(request), std::move(completion), loader_->nextTaskId());
    std::lock_guard lock(tasksMutex_);
    std::erase_if(tasks_, [](const std::weak_ptr<URLSessionDataTask>& weak) {
        auto known = weak.lock();
        return !known || known->state() == URLSessionDataTask::State::completed;
    });
    tasks_.push_back(task);
    return task;
}

std::vector<std::shared_ptr<URLSessionDataTask>> URLSession::allTasks() const {
    std::vector<std::shared_ptr<URLSessionDataTask>> open;
    std::lock_guard lock(tasksMutex_);
    for (const auto& weak : tasks_)
        if (auto task = weak.lock(); task && task->state() != URLSessionDataTask::State::completed)
            open.push_back(task);
    return open;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const std::string& url, DataTaskCompletion completion) {
    return dataTask(URLRequest(url), std::move(completion));
}

URLSession::Statistics URLSession::statistics() const { return loader_->statistics(); }

}  // namespace platform
