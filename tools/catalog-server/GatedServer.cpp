/*
 * Implements the gate. httplib's listener hands each accepted socket to adopt, which queues it in
 * incoming_ and wakes the gate thread through the eventfd. gateLoop polls the waiting connections,
 * readFrom drains their bytes and advance frames them. A complete request goes to a worker running
 * serve, which feeds it to httplib through GateStream. Oversized, malformed or late requests get a
 * short reply from reject and then linger. serve hands a kept-alive connection back through adopt,
 * together with any bytes read past its request.
 */
#include "tools/catalog-server/GatedServer.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/catalog-server/RequestFraming.h"

namespace catalogserver {

namespace {

using Clock = std::chrono::steady_clock;

// After a rejection the gate reads and drops what the client still sends for a moment, so that
// closing does not reset the connection before the client has read the reply.
constexpr auto lingerTime = std::chrono::milliseconds(1000);
constexpr size_t lingerBytes = 4 * 1024 * 1024;

// Reason phrases for the statuses that reject sends; any other status, 431 included, falls to the
// default.
const char* reasonPhrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    default: return "Request Header Fields Too Large";
    }
}

// NI_NUMERICHOST gives the numeric address without a name lookup; port is set only for IPv4 and
// IPv6 and is left untouched for other families.
bool socketAddress(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
    char host[NI_MAXHOST];
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, nullptr, 0,
                      NI_NUMERICHOST) != 0)
        return false;
    ip = host;
    if (address.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    else if (address.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return true;
}

void closeSocket(int socket) {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

// One complete request, read by the gate, handed to httplib: reads come from memory (the end of
// the request reads as the end of the stream); writes go to the non-blocking socket, each of
// them allowed `writeTimeout` to make progress.
class GateStream final : public httplib::Stream {
public:
    GateStream(int socket, const std::string& request, std::chrono::milliseconds writeTimeout)
        : socket_(socket), request_(request), writeTimeoutMs_(static_cast<int>(writeTimeout.count())) {}

    bool is_readable() const override { return offset_ < request_.size(); }
    bool is_writable() const override { return waitWritable(); }

    // Copies from the buffered request; once offset_ reaches its end this returns 0, which httplib
    // takes as the end of the stream.
    ssize_t read(char* ptr, size_t size) override {
        size_t count = std::min(size, request_.size() - offset_);
        std::memcpy(ptr, request_.data() + offset_, count);
        offset_ += count;
        return static_cast<ssize_t>(count);
    }

    // Loops until every byte is sent: EINTR retries, EAGAIN waits up to writeTimeout for room, and
    // any other failure or a timed-out wait returns -1, possibly after part of the data went out.
    ssize_t write(const char* ptr, size_t size) override {
        size_t sent = 0;
        while (sent < size) {
            auto count = ::send(socket_, ptr + sent, size - sent, MSG_NOSIGNAL);
            if (count > 0) {
                sent += static_cast<size_t>(count);
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!waitWritable()) return -1;
            } else {
                return -1;
            }
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            socketAddress(address, length, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            socketAddress(address, length, ip, port);
    }

    socket_t socket() const override { return socket_; }

private:
    bool waitWritable() const {
        pollfd entry{socket_, POLLOUT, 0};
        int ready = 0;
        do {
            ready = ::poll(&entry, 1, writeTimeoutMs_);
        } while (ready < 0 && errno == EINTR);
        // Writable only when POLLOUT came without an error or hang-up; a timeout (ready 0) or a
        // poll failure gives false.
        return ready > 0 && (entry.revents & POLLOUT) && !(entry.revents & (POLLERR | POLLHUP));
    }

    const int socket_;
    const std::string& request_;
    const int writeTimeoutMs_;
    size_t offset_ = 0;
};

}  // namespace

struct GatedServer::Waiting {
    enum class Phase {
        idle,     // no byte of the next request yet
        head,     // headers arriving, under headerTimeout
        body,     // body arriving, under bodyTimeout
        closing,  // rejected: the reply is out, what still arrives is dropped
    };
    int socket = -1;
    std::string bytes;
    size_t served = 0;  // requests answered on this connection
    Phase phase = Phase::idle;
    // When the current phase runs out: idleTimeout on arrival, then headerTimeout, bodyTimeout or
    // lingerTime.
    Clock::time_point deadline;
    bool continued = false;  // "100 Continue" sent
    size_t dropped = 0;
};

// httplib's listener hands each accepted socket to the task queue; this one passes it straight on
// to the gate, and stops the gate and the workers when the listener returns.
class GatedServer::TaskQueue final : public httplib::TaskQueue {
public:
    explicit TaskQueue(GatedServer& server) : server_(server) {}
    // Runs the task on the listener's own thread; the task only hands the socket to the gate, so
    // accepting does not wait for a worker.
    void enqueue(std::function<void()> task) override { task(); }
    void shutdown() override { server_.shutdownGate(); }

private:
    GatedServer& server_;
};

GatedServer::GatedServer(const ConnectionLimits& limits, RejectionLog rejections)
    : limits_(limits),
      rejections_(std::move(rejections)),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      workers_(std::make_unique<httplib::ThreadPool>(std::max<size_t>(limits.workerThreads, 1))) {
    // new_task_queue is httplib's factory for the listener's queue; replacing it sends accepted
    // sockets to the gate instead of httplib's own pool.
    new_task_queue = [this] { return new TaskQueue(*this); };
    gate_ = std::thread([this] { gateLoop(); });
}

GatedServer::~GatedServer() {
    shutdownGate();
    ::close(wakeFd_);
}

// The gate and GateStream make non-blocking calls, so the socket is switched to non-blocking
// before anything reads it.
bool GatedServer::process_and_close_socket(socket_t socket) {
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    // Headers and body leave in separate writes; without TCP_NODELAY every small reply would
    // wait for the peer's delayed acknowledgement.
    int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    adopt(socket, std::string(), 0);
    return true;
}

void GatedServer::adopt(int socket, std::string pending, size_t served) {
    {
        std::lock_guard lock(mutex_);
        // The check is made under the lock, so a connection is either queued before shutdownGate
        // sets stopping_ or closed below; setting socket to -1 marks it as handed over.
        if (!stopping_) {
            Waiting waiting;
            waiting.socket = socket;
            waiting.bytes = std::move(pending);
            waiting.served = served;
            incoming_.push_back(std::move(waiting));
            socket = -1;
        }
    }
    if (socket >= 0) {
        closeSocket(socket);
        return;
    }
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

void GatedServer::shutdownGate() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
    // The gate is joined first so that its connections are closed before the workers stop; workers
    // still running see stopping_ in serve, or adopt closes their connections.
    if (gate_.joinable()) gate_.join();
    if (workers_) {
        workers_->shutdown();
        workers_.reset();
    }
    // Connections that workers handed back while the gate was stopping.
    std::lock_guard lock(mutex_);
    for (auto& waiting : incoming_) closeSocket(waiting.socket);
    incoming_.clear();
}

void GatedServer::gateLoop() {
    std::vector<Waiting> waiting;
    std::vector<pollfd> polled;
    for (;;) {
        std::vector<Waiting> arrived;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            arrived.swap(incoming_);
        }
        auto now = Clock::now();
        // Each newly adopted connection starts with idleTimeout; any bytes it brought are framed
        // at once, and a complete request goes straight to a worker.
        for (auto& connection : arrived) {
            connection.deadline = now + limits_.idleTimeout;
            // A kept-alive connection may bring the next request along already.
            if (connection.bytes.empty() || advance(connection)) waiting.push_back(std::move(connection));
        }

        // Slot 0 is the eventfd, so waiting[i] lines up with polled[i + 1].
        polled.assign(1, pollfd{wakeFd_, POLLIN, 0});
        auto next = now + std::chrono::hours(1);
        for (const auto& connection : waiting) {
            polled.push_back({connection.socket, POLLIN, 0});
            next = std::min(next, connection.deadline);
        }
        // Waits until the nearest deadline, at most an hour away. The cast truncates, so 1 ms is
        // added to wake just after the deadline rather than before it: 2.7 ms left gives 2 + 1 =
        // 3. A deadline already past is clamped to 0.
        auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        if (::poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(timeout, 0))) < 0 &&
            errno != EINTR)
            break;
        if (polled[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] auto got = ::read(wakeFd_, &count, sizeof count);
        }

        now = Clock::now();
        std::vector<Waiting> still;
        for (size_t i = 0; i < waiting.size(); ++i) {
            auto& connection = waiting[i];
            bool stays = true;
            // POLLHUP and POLLERR go through readFrom too, where recv reports the end or the error
            // and the connection is closed.
            if (polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) stays = readFrom(connection);
            // A deadline passing in head or body answers 408, which moves the connection to
            // closing with a fresh linger deadline, so it stays. An idle connection past
            // idleTimeout, or a closing one past its linger, is closed without a reply.
            if (stays && now >= connection.deadline) {
                if (connection.phase == Waiting::Phase::head || connection.phase == Waiting::Phase::body)
                    reject(connection, 408);
                if (connection.phase != Waiting::Phase::closing || now >= connection.deadline) {
                    closeSocket(connection.socket);
                    stays = false;
                }
            }
            if (stays) still.push_back(std::move(connection));
        }
        waiting.swap(still);
    }
    for (auto& connection : waiting) closeSocket(connection.socket);
}

bool GatedServer::readFrom(Waiting& waiting) {
    // Bound on the buffered bytes: with 16 KiB of headers and 1 MiB bodies it is 16 + 2048 + 64 =
    // 2128 KiB. The check follows each append, so up to one more buffer (16 KiB) may be held.
    const size_t cap = limits_.request.maxHeaderBytes + 2 * limits_.request.maxBodyBytes + 64 * 1024;
    char buffer[16 * 1024];
    for (;;) {
        auto got = ::recv(waiting.socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            if (waiting.phase == Waiting::Phase::closing) {
                waiting.dropped += static_cast<size_t>(got);
                if (waiting.dropped > lingerBytes) break;
                continue;
            }
            // While the head is still arriving, bytes beyond maxHeaderBytes already decide the
            // head's fate, so reading stops and advance frames what is here.
            waiting.bytes.append(buffer, static_cast<size_t>(got));
            // A head has to fit its limit: no need to read further before looking at it.
            if (waiting.bytes.size() > cap ||
                (waiting.phase != Waiting::Phase::body && waiting.bytes.size() > limits_.request.maxHeaderBytes))
                break;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // The client closed (or the connection failed): nothing more to answer.
        closeSocket(waiting.socket);
        return false;
    }
    if (waiting.phase == Waiting::Phase::closing) {
        if (waiting.dropped <= lingerBytes) return true;
        closeSocket(waiting.socket);
        return false;
    }
    if (waiting.bytes.size() > cap) {
        reject(waiting, 413);
        return true;
    }
    return advance(waiting);
}

bool GatedServer::advance(Waiting& waiting) {
    auto frame = frameRequest(waiting.bytes, limits_.request);
    switch (frame.state) {
    case RequestFrame::State::complete: {
        // requestLength splits off the request; rest is whatever the client already sent after it,
        // and it returns to the gate with the connection.
        auto request = waiting.bytes.substr(0, frame.requestLength);
        auto rest = waiting.bytes.substr(frame.requestLength);
        // The body is here: the expectation is met (and httplib must not answer it again).
        if (frame.expectsContinue) request.erase(frame.expectLineOffset, frame.expectLineLength);
        auto socket = waiting.socket;
        auto served = waiting.served;
        // From here the worker owns the socket; returning false makes the gate drop it from its
        // list without closing it.
        workers_->enqueue([this, socket, request = std::move(request), rest = std::move(rest), served]() mutable {
            serve(socket, std::move(request), std::move(rest), served);
        });
        return false;
    }
    case RequestFrame::State::headTooLarge: reject(waiting, 431); return true;
    case RequestFrame::State::bodyTooLarge: reject(waiting, 413); return true;
    case RequestFrame::State::malformed: reject(waiting, 400); return true;
    case RequestFrame::State::incomplete: break;
    }
    auto now = Clock::now();
    // The first bytes of a request start the header deadline, and once the whole head is framed
    // (headLength > 0) the body deadline starts. Both steps can happen in one call when the head
    // arrives all at once.
    if (waiting.phase == Waiting::Phase::idle) {
        waiting.phase = Waiting::Phase::head;
        waiting.deadline = now + limits_.headerTimeout;
    }
    if (frame.headLength > 0 && waiting.phase == Waiting::Phase::head) {
        waiting.phase = Waiting::Phase::body;
        waiting.deadline = now + limits_.bodyTimeout;
        // The 100 Continue is sent at most once per request, without blocking and with its result
        // unchecked; the Expect line is removed before httplib sees the request.
        if (frame.expectsContinue && !waiting.continued) {
            static constexpr char reply[] = "HTTP/1.1 100 Continue\r\n\r\n";
            ::send(waiting.socket, reply, sizeof reply - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            waiting.continued = true;
        }
    }
    return true;
}

// Sends a fixed plain-text reply marked Connection: close and shuts the write side so the client
// sees the reply end; the socket then lingers in closing to drain what the client still sends.
void GatedServer::reject(Waiting& waiting, int status) {
    std::string body = std::string(reasonPhrase(status)) + "\n";
    std::string reply =
        "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    ::send(waiting.socket, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(waiting.socket, SHUT_WR);
    // Logs the method and path from the request line when a CRLF arrived, otherwise both are
    // empty: GET /a/b?x=1 HTTP/1.1 gives GET and /a/b.
    if (rejections_) {
        // The request line, if it arrived: method and path without the query.
        std::string method;
        std::string path;
        auto lineEnd = waiting.bytes.find("\r\n");
        if (lineEnd != std::string::npos) {
            auto line = waiting.bytes.substr(0, std::min<size_t>(lineEnd, 2048));
            auto space = line.find(' ');
            method = line.substr(0, space);
            if (space != std::string::npos)
                path = line.substr(space + 1, line.find_first_of(" ?", space + 1) - space - 1);
        }
        rejections_(method, path, status);
    }
    waiting.phase = Waiting::Phase::closing;
    waiting.deadline = Clock::now() + lingerTime;
    waiting.bytes.clear();
    waiting.bytes.shrink_to_fit();
}

void GatedServer::serve(int socket, std::string request, std::string rest, size_t served) {
    // served counts earlier requests, so with keepAliveMaxCount 5 the fifth request (served 4) is
    // answered and the connection is closed.
    bool closeConnection = served + 1 >= limits_.keepAliveMaxCount;
    {
        std::lock_guard lock(mutex_);
        closeConnection = closeConnection || stopping_;
    }
    GateStream stream(socket, request, limits_.writeTimeout);
    bool connectionClosed = false;
    // httplib's process_request routes the request and writes the reply over GateStream; the
    // connection goes back to the gate only when that succeeded and nothing asked for it to be
    // closed.
    bool answered = process_request(stream, closeConnection, connectionClosed, {});
    if (answered && !closeConnection && !connectionClosed)
        adopt(socket, std::move(rest), served + 1);
    else
        closeSocket(socket);
}

}  // namespace catalogserver
