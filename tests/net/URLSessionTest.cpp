/*
 * Exercises URLSession against a local TestHttpServer whose routes the fixture registers before
 * starting it. Each test creates tasks with a CompletionRecorder handler, resumes them, and waits
 * on the recorder with a time-out while completions arrive on the session's delegate queue. The
 * outcomes are checked for body, status, headers and the URL error code of each failure: refused,
 * timed out, cancelled, insecure, dropped, too large and too slow. Other tests check connection
 * reuse through session.statistics(), proxy environment variables, and the list of tasks that have
 * not yet completed. Raw sockets play peers that the HTTP server cannot imitate.
 */
#include "platform/net/URLSession.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/net/URLError.h"
#include "platform/net/URLSessionDataTask.h"
#include "tests/net/CompletionRecorder.h"
#include "tests/net/TestHttpServer.h"

using namespace platform;

namespace {

// Each test gets a fresh server, session and recorder; routes are added before start() so they
// exist before any request can arrive.
class URLSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RunLoop::main() is touched first so that later checks of isMainThread refer to this test
        // thread.
        RunLoop::main();  // this thread is the main thread
        // The header is set in mixed case so a test can check that the response finds it by a
        // lower-case name.
        server.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Dropbox-Request-Id", "abc123");
            res.set_content("hello world", "text/plain");
        });
        server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>not here</html>", "text/html");
        });
        server.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            std::string reply = "method=" + req.method + "\nbody=" + req.body + "\n";
            for (const char* h : {"Content-Type", "Authorization", "Expect", "Dropbox-API-Arg"})
                reply += std::string(h) + "=" + (req.has_header(h) ? req.get_header_value(h) : "<none>") + "\n";
            res.set_content(reply, "text/plain");
        });
        // The body follows a pattern a test can recompute, byte i being (i * 131) >> 3 truncated
        // to char; for i = 8 that is 1048 >> 3 = 131.
        server.server().Get("/big", [](const httplib::Request& req, httplib::Response& res) {
            const size_t size = std::stoul(req.get_param_value("size"));
            std::string body(size, '\0');
            for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 131) >> 3);
            res.set_content(body, "application/octet-stream");
        });
        // The handler blocks a server thread for up to 10 s or until released, so a request to
        // /stall stays under way for as long as a test needs it.
        server.server().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(stallMutex);
            stallCv.wait_for(lock, std::chrono::seconds(10), [this] { return released; });
            res.set_content("late", "text/plain");
        });
        ASSERT_TRUE(server.start());
    }
    // Releasing wakes any handler still waiting on /stall, so the server can stop and join its
    // threads when the fixture's members are destroyed.
    void TearDown() override {
        {
            std::lock_guard lock(stallMutex);
            released = true;
        }
        stallCv.notify_all();
    }

    // A missing body becomes "<no data>" so it shows plainly in failure messages instead of
    // dereferencing an empty optional.
    static std::string text(const LoaderOutcome& o) { return o.data ? std::string(o.data->view()) : "<no data>"; }

    TestHttpServer server;
    URLSession session;
    CompletionRecorder recorder;
    std::mutex stallMutex;
    std::condition_variable stallCv;
    bool released = false;
};

// The wrapper notes whether the completion runs on the session's delegate queue and then forwards
// to the recorder, so one call checks both the queue and the outcome.
TEST_F(URLSessionTest, GetDeliversBodyStatusAndHeadersOnTheDelegateQueue) {
    bool onDelegateQueue = false;
    auto task =
        session.dataTask(server.url("/hello"), [&, inner = recorder.handler()](auto data, auto response, auto error) {
            onDelegateQueue = session.delegateQueue().isCurrent();
            inner(std::move(data), std::move(response), std::move(error));
        });
    // A new task stays suspended and starts nothing until resume().
    EXPECT_EQ(task->state(), URLSessionDataTask::State::suspended);
    task->resume();
    ASSERT_TRUE(recorder.waitFor(1));
    auto o = recorder.first();
    EXPECT_FALSE(o.error);
    EXPECT_EQ(text(o), "hello world");
    ASSERT_TRUE(o.response);
    EXPECT_EQ(o.response->statusCode, 200);
    // The server sent the header in mixed case, so this lookup passing shows that header names are
    // matched without regard to case.
    EXPECT_EQ(o.response->value("x-dropbox-request-id"), "abc123");
    EXPECT_FALSE(o.onMainThread);
    EXPECT_TRUE(onDelegateQueue);
    EXPECT_EQ(task->state(), URLSessionDataTask::State::completed);
}

// An HTTP error status is not a transport error: the 404 arrives with no error, its status, and
// the page's body.
TEST_F(URLSessionTest, ErrorStatusStillDeliversThePage) {
    session.dataTask(server.url("/missing"), recorder.handler())->resume();
    ASSERT_TRUE(recorder.waitFor(1));
    auto o = recorder.first();
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.response->statusCode, 404);
    EXPECT_EQ(text(o), "<html>not here</html>");
}

// The exact echo shows that the method, body and both set headers arrive as given and that no
// Expect header was added.
TEST_F(URLSessionTest, PostSendsBodyAndHeadersAndNoInventedFields) {
    URLRequest withBody(server.url("/echo"));
    withBody.httpMethod = "POST";
    withBody.setValue("application/x-www-form-urlencoded", "Content-Type");
    withBody.setValue("Basic abc=", "Authorization");
    withBody.httpBody = Data::fromString("a=1&b=2");
    session.dataTask(withBody, recorder.handler())->resume();
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(text(recorder.first()),
              "method=POST\nbody=a=1&b=2\nContent-Type=application/x-www-form-urlencoded\nAuthorization=Basic abc=\n"
              "Expect=<none>\nDropbox-API-Arg=<none>\n");

    // A bodiless POST (content download) carries no Content-Type at all.
    URLRequest empty(server.url("/echo"));
    empty.httpMethod = "POST";
    empty.setValue("{\"path\": \"/a\"}", "Dropbox-API-Arg");
    session.dataTask(empty, recorder.handler())->resume();
    // The recorder is shared by both requests, so the second outcome is awaited as the second
    // completion and read at index 1.
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(text(recorder.outcomes()[1]),
              "method=POST\nbody=\nContent-Type=<none>\nAuthorization=<none>\nExpect=<none>\n"
              "Dropbox-API-Arg={\"path\": \"/a\"}\n");
}

TEST_F(URLSessionTest, LargeBodyArrivesIntact) {
    // The size is 24 MiB plus 17 bytes, so the body does not end on a round buffer boundary.
    const size_t size = 24 * 1024 * 1024 + 17;
    session.dataTask(server.url("/big?size=" + std::to_string(size)), recorder.handler())->resume();
    // The generous 60 s covers building and moving the large body; the default wait is 20 s.
    ASSERT_TRUE(recorder.waitFor(1, std::chrono::seconds(60)));
    auto o = recorder.first();
    ASSERT_TRUE(o.data);
    ASSERT_EQ(o.data->size(), size);
    // Sampling every 4099th byte, a step that is not a power of two, checks bytes spread over the
    // whole body against the server's pattern.
    for (size_t i = 0; i < size; i += 4099)
        ASSERT_EQ(o.data->data()[i], static_cast<std::uint8_t>((i * 131) >> 3)) << i;
}

// Forty tasks resumed together must all finish while opening at most six connections, so transfers
// to one host have to share connections.
TEST_F(URLSessionTest, ManyTransfersAtOnceShareFewConnections) {
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) session.dataTask(server.url("/hello"), recorder.handler())->resume();
    ASSERT_TRUE(recorder.waitFor(kCount));
    for (const auto& o : recorder.outcomes()) EXPECT_EQ(text(o), "hello world");
    const auto afterBurst = session.statistics();
    EXPECT_EQ(afterBurst.transfersCompleted, static_cast<std::uint64_t>(kCount));
    EXPECT_LE(afterBurst.connectionsOpened, 6u);

    // One after another: the kept-alive connection serves them all.
    for (int i = 0; i < 10; ++i) {
        session.dataTask(server.url("/hello"), recorder.handler())->resume();
        ASSERT_TRUE(recorder.waitFor(kCount + i + 1));
    }
    EXPECT_EQ(session.statistics().connectionsOpened, afterBurst.connectionsOpened);
}

TEST_F(URLSessionTest, RefusedConnectionFailsWithItsDescription) {
    // The socket is bound to a free loopback port and closed without listening, so a connection to
    // that port is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);  // bound, never listened: nothing answers on that port
    session.dataTask("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/", recorder.handler())->resume();
    ASSERT_TRUE(recorder.waitFor(1));
    auto o = recorder.first();
    ASSERT_TRUE(o.error);
    EXPECT_FALSE(o.data);
    EXPECT_EQ(o.error->domain, "NSURLErrorDomain");
    // Code -1004 goes with the description "Could not connect to the server."
    EXPECT_EQ(o.error->code, -1004);
    EXPECT_EQ(o.error->localizedDescription(), "Could not connect to the server.");
}

TEST_F(URLSessionTest, SilentServerTimesOut) {
    URLRequest request(server.url("/stall"));
    // A 0.3 s request time-out against /stall, which answers only when released, gives code -1001,
    // "The request timed out."
    request.timeoutInterval = seconds(0.3);
    session.dataTask(request, recorder.handler())->resume();
    ASSERT_TRUE(recorder.waitFor(1));
    auto o = recorder.first();
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code, -1001);
    EXPECT_EQ(o.error->localizedDescription(), "The request timed out.");
}

// A running task is cancelled twice, and a suspended one is cancelled before it is resumed. Each
// must complete exactly once with -999.
TEST_F(URLSessionTest, CancelCompletesOnceWithCancelled) {
    auto running = session.dataTask(server.url("/stall"), recorder.handler());
    running->resume();
    running->cancel();
    running->cancel();
    auto suspended = session.dataTask(server.url("/hello"), recorder.handler());
    suspended->cancel();
    suspended->resume();
    ASSERT_TRUE(recorder.waitFor(2));
    // Nothing else may arrive: a third completion would be a double call.
    EXPECT_FALSE(recorder.waitFor(3, std::chrono::milliseconds(300)));
    for (const auto& o : recorder.outcomes()) {
        ASSERT_TRUE(o.error);
        EXPECT_EQ(o.error->code, -999);
    }
}

// Plain http to a host other than loopback fails with -1022, and schemes other than http and https
// fail with -1002.
TEST_F(URLSessionTest, PlainHttpIsRefusedForAddressesOtherThanLoopback) {
    for (const char* url : {"http://example.com/", "http://192.0.2.7:8765/x"}) {
        CompletionRecorder r;
        session.dataTask(url, r.handler())->resume();
        ASSERT_TRUE(r.waitFor(1)) << url;
        ASSERT_TRUE(r.first().error);
        EXPECT_EQ(r.first().error->code, -1022) << url;
    }
    for (const char* url : {"ftp://127.0.0.1/x", "gopher://localhost/"}) {
        CompletionRecorder r;
        session.dataTask(url, r.handler())->resume();
        ASSERT_TRUE(r.waitFor(1)) << url;
        EXPECT_EQ(r.first().error->code, -1002) << url;
    }
}

TEST_F(URLSessionTest, PlainHttpToOwnNonLoopbackAddressMakesNoConnection) {
    std::string address;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
            if (std::string(text).rfind("127.", 0) != 0) {
                address = text;
                break;
            }
        }
        ::freeifaddrs(list);
    }
    if (address.empty()) GTEST_SKIP() << "no non-loopback IPv4 address on this machine";
    TestHttpServer outside(address);
    outside.server().Get("/x",
                         [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    ASSERT_TRUE(outside.start());
    session.dataTask(outside.url("/x"), recorder.handler())->resume();
    ASSERT_TRUE(recorder.waitFor(1));
    ASSERT_TRUE(recorder.first().error);
    EXPECT_EQ(recorder.first().error->code, -1022);
    EXPECT_EQ(outside.requests(), 0);
}

TEST_F(URLSessionTest, ConnectionDroppedMidBodyFailsWithoutData) {
    // A small announced body, and one large enough to have its buffer faulted in ahead of the
    // bytes (which must stop cleanly when the transfer fails).
    for (const char* announced : {"100000", "1073741824"}) {
        // The loop runs once for each announced length in the list above.
        SCOPED_TRACE(announced);
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        // The peer reads until the blank line that ends the request headers. It then announces the
        // full Content-Length, sends only a few bytes of body and closes, so the client sees the
        // connection end mid-body.
        std::thread peer([listener, announced] {
            int fd = ::accept(listener, nullptr, nullptr);
            char buffer[4096];
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            const std::string reply =
                std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + announced + "\r\n\r\nonly a part";
            (void)::write(fd, reply.data(), reply.size());
            ::close(fd);
        });
        CompletionRecorder r;
        session.dataTask("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/a", r.handler())->resume();
        ASSERT_TRUE(r.waitFor(1));
        // The peer is joined only after the completion has arrived, so the client has seen the
        // close before the listener goes.
        peer.join();
        ::close(listener);
        auto o = r.first();
        EXPECT_FALSE(o.data);
        ASSERT_TRUE(o.error);
        // Code -1005 goes with "The network connection was lost.", and no partial data is
        // delivered.
        EXPECT_EQ(o.error->code, -1005);
        EXPECT_EQ(o.error->localizedDescription(), "The network connection was lost.");
    }
}

// Sets environment variables for the scope (no transfer may run meanwhile: curl reads them).
class ScopedEnvironment {
public:
    // For each name, the previous value, or its absence, is saved before the variable is set or,
    // for nullopt, unset.
    explicit ScopedEnvironment(std::vector<std::pair<std::string, std::optional<std::string>>> values) {
        for (auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // The destructor restores each saved variable, setting a saved value back or unsetting a name
    // that had none.
    ~ScopedEnvironment() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A listener on 127.0.0.1 standing in for a proxy: records the first line of each request it
// gets, then closes the connection.
class RecordingProxy {
public:
    RecordingProxy() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // The accept loop reads each client only up to its first CRLF, keeps the request line, and
        // closes the client.
        thread_ = std::thread([this] {
            for (;;) {
                const int client = ::accept(fd_, nullptr, nullptr);
                // Accept fails once the destructor has shut the socket down, which ends the
                // thread.
                if (client < 0) return;
                std::string request;
                char buffer[1024];
                while (request.find("\r\n") == std::string::npos) {
                    const ssize_t n = ::read(client, buffer, sizeof buffer);
                    if (n <= 0) break;
                    request.append(buffer, static_cast<size_t>(n));
                }
                {
                    // Recorded before the close, which is what the client sees as the failure.
                    std::lock_guard lock(mutex_);
                    if (!stopping_) lines_.push_back(request.substr(0, request.find("\r\n")));
                }
                ::close(client);
                std::lock_guard lock(mutex_);
                if (stopping_) return;
            }
        });
    }
    // Setting stopping_ under the lock stops further recording, and shutdown wakes the blocked
    // accept so the join can return.
    ~RecordingProxy() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;  // GUARDED_BY(mutex_)
    bool stopping_ = false;           // GUARDED_BY(mutex_)
};

TEST_F(URLSessionTest, PlainHttpNeverGoesThroughAProxyButTlsFollowsTheUsersSettings) {
    RecordingProxy proxy;
    // Both lower-case and upper-case proxy variables point at the recording listener, and both
    // no_proxy spellings are removed, so no host is exempt from any proxy these variables name.
    ScopedEnvironment environment({{"http_proxy", proxy.url()},
                                   {"https_proxy", proxy.url()},
                                   {"all_proxy", proxy.url()},
                                   {"ALL_PROXY", proxy.url()},
                                   {"HTTPS_PROXY", proxy.url()},
                                   {"no_proxy", std::nullopt},
                                   {"NO_PROXY", std::nullopt}});
    // A token request in the clear: credentials and code go to this computer only.
    URLRequest token(server.url("/echo"));
    token.httpMethod = "POST";
    token.setValue("Basic abc=", "Authorization");
    token.httpBody = Data::fromString("code=secret&grant_type=authorization_code");
    session.dataTask(token, recorder.handler())->resume();
    ASSERT_TRUE(recorder.waitFor(1));
    // The echoed body comes back from the test server while the listener records nothing, so plain
    // http to loopback went straight to the server.
    EXPECT_NE(text(recorder.first()).find("body=code=secret"), std::string::npos) << text(recorder.first());
    EXPECT_TRUE(proxy.lines().empty());

    // TLS to a host of the outside world asks the proxy for a tunnel (and fails here, as the
    // stand-in closes the connection).
    session.dataTask("https://catalog.velmora.invalid/x", recorder.handler())->resume();
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_TRUE(recorder.outcomes()[1].error);
    ASSERT_EQ(proxy.lines().size(), 1u);
    // For https to an outside host, the listener's first line is a CONNECT for that host on port
    // 443. The tunnel then fails, because the listener closes after reading the line.
    EXPECT_EQ(proxy.lines()[0], "CONNECT catalog.velmora.invalid:443 HTTP/1.1");
}

// The gzip form of `size` zero bytes.
std::string gzipOfZeros(size_t size) {
    // windowBits 15 + 16 asks zlib for a gzip wrapper around the deflate stream, with memory level
    // 9.
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string zeros(1 << 20, '\0'), out;
    char buffer[1 << 16];
    // The same 1 MiB block of zeros is fed repeatedly; the last block, where done reaches size, is
    // sent with Z_FINISH so the gzip trailer is written.
    for (size_t done = 0; done < size;) {
        const size_t chunk = std::min(zeros.size(), size - done);
        done += chunk;
        stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(chunk);
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        // Output is drained until deflate leaves room in the 64 KiB buffer; a completely filled
        // buffer means more output may still be pending.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// With a 1 MiB ceiling, a body of exactly the ceiling arrives and anything larger fails with
// -1103, whether the size is announced, chunked, or reached only after gzip decoding.
TEST_F(URLSessionTest, BodiesPastTheirCeilingFailAndSmallerOnesArrive) {
    constexpr size_t kCeiling = 1 << 20;
    const std::string bomb = gzipOfZeros(size_t{64} << 20);  // about 64 KB on the wire
    ASSERT_LT(bomb.size(), kCeiling);
    server.server().Get("/gzip", [&bomb](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomb, "application/octet-stream");
    });
    server.server().Get("/chunked", [](const httplib::Request& req, httplib::Response& res) {
        const size_t size = std::stoul(req.get_param_value("size"));
        res.set_chunked_content_provider("application/octet-stream",
                                         [size, sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                                             // Pieces of at most 64 KiB of 'c' are written until
                                             // size is reached; 1 MiB takes 16 pieces, and the
                                             // last one calls done().
                                             const std::string piece(std::min<size_t>(64 * 1024, size - sent), 'c');
                                             if (!piece.empty() && !sink.write(piece.data(), piece.size()))
                                                 return false;
                                             sent += piece.size();
                                             if (sent == size) sink.done();
                                             return true;
                                         });
    });
    // Announces far more than it sends and then keeps the connection open.
    server.server().Get("/announced", [](const httplib::Request&, httplib::Response& res) {
        // The announced length is 2^40 bytes, but the provider writes nothing and only keeps the
        // connection open while it stays writable. A -1103 here therefore follows from the
        // announced length alone.
        res.set_content_provider(std::uint64_t{1} << 40, "application/octet-stream",
                                 [](size_t, size_t, httplib::DataSink& sink) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     return sink.is_writable();
                                 });
    });
    struct Case {
        std::string path;
        std::optional<size_t> expectedSize;  // nothing: fails as too large
    } cases[] = {
        {"/big?size=" + std::to_string(kCeiling), kCeiling},
        {"/big?size=" + std::to_string(kCeiling + 1), std::nullopt},
        {"/chunked?size=" + std::to_string(kCeiling), kCeiling},
        {"/chunked?size=" + std::to_string(8 * kCeiling), std::nullopt},
        {"/gzip", std::nullopt},
        {"/announced", std::nullopt},
    };
    for (const Case& c : cases) {
        CompletionRecorder r;
        URLRequest request(server.url(c.path));
        request.maximumBodyLength = kCeiling;
        session.dataTask(request, r.handler())->resume();
        ASSERT_TRUE(r.waitFor(1)) << c.path;
        const auto o = r.first();
        if (c.expectedSize) {
            ASSERT_TRUE(o.data) << c.path;
            EXPECT_EQ(o.data->size(), *c.expectedSize) << c.path;
        } else {
            EXPECT_FALSE(o.data) << c.path;
            ASSERT_TRUE(o.error) << c.path;
            EXPECT_EQ(o.error->code, -1103) << c.path;
            EXPECT_EQ(o.error->localizedDescription(), "The requested resource exceeds the maximum size allowed.");
        }
    }
}

// The session requires at least 100 bytes/s over any 1 s, and the route trickles about 20 bytes/s,
// so the transfer fails as timed out (-1001) with no data.
TEST_F(URLSessionTest, TransferSlowerThanTheLowSpeedLimitFails) {
    server.server().Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [sent = 0](size_t, httplib::DataSink& sink) mutable {
            // A byte every 50 ms, for at most 30 s: the client gives up long before.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The provider stops after 600 bytes, which is about 30 s, or as soon as a write fails
            // because the client is gone.
            if (++sent > 600 || !sink.write("x", 1)) return false;
            return true;
        });
    });
    URLSessionConfiguration configuration;
    configuration.lowSpeedLimit = 100;
    configuration.lowSpeedTimeSeconds = 1;
    URLSession slowLimit(configuration);
    slowLimit.dataTask(server.url("/trickle"), recorder.handler())->resume();
    ASSERT_TRUE(recorder.waitFor(1));
    auto o = recorder.first();
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code, -1001);
    EXPECT_FALSE(o.data);
}

// allTasks lists the stalled and the still-suspended task in the order they were created, and
// leaves out the task that has completed. Cancelling them brings the total to three completions
// and empties the list.
TEST_F(URLSessionTest, AllTasksListsWhatHasNotCompleted) {
    auto stalled = session.dataTask(server.url("/stall"), recorder.handler());
    auto suspended = session.dataTask(server.url("/hello"), recorder.handler());
    stalled->resume();
    session.dataTask(server.url("/hello"), recorder.handler())->resume();
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(session.allTasks(), (std::vector<std::shared_ptr<URLSessionDataTask>>{stalled, suspended}));
    for (const auto& task : session.allTasks()) task->cancel();
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_TRUE(session.allTasks().empty());
}

// shared() returns the same object on every call.
TEST_F(URLSessionTest, SharedSessionIsOneInstance) { EXPECT_EQ(&URLSession::shared(), &URLSession::shared()); }

}  // namespace
