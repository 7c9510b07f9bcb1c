/*
 * Tests the Dropbox client against a local HTTP server: the download and temporary-link routes,
 * how error replies become typed CallError values, transport failures, which queue runs a
 * completion, and the client's description. The fixture registers both routes to record each
 * request's method, path, headers and body into seen, then answers with the reply the test last
 * set. One mutex guards both, because the server handles requests on its own threads while the
 * test reads and sets them from the main thread. The client points both hosts at that server and
 * uses the fixture's session, and completions are awaited by running the main run loop. Two
 * standalone tests cover header-safe JSON escaping and the one-line description of error replies.
 */
#include "platform/dropbox/DropboxClient.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/dropbox/HeaderSafeJson.h"
#include "tests/net/TestHttpServer.h"

using namespace platform;

namespace {

constexpr const char* kToken = "sl.TestAccessToken0123456789";

// What the fake API saw of the last request.
struct SeenRequest {
    std::string method, path, authorization, arg, contentType, body;
    bool hasContentType = false;
};

class DropboxClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fetches the main run loop up front, before the client can post any completion to it.
        RunLoop::main();
        auto record = [this](const httplib::Request& req) {
            std::lock_guard lock(mutex);
            seen.method = req.method;
            seen.path = req.path;
            seen.authorization = req.get_header_value("Authorization");
            seen.arg = req.get_header_value("Dropbox-API-Arg");
            // hasContentType separates a missing header from an empty one, which get_header_value
            // alone cannot show; the download check relies on it.
            seen.hasContentType = req.has_header("Content-Type");
            seen.contentType = req.get_header_value("Content-Type");
            seen.body = req.body;
        };
        // record takes the mutex itself and releases it on return, so the second lock here is
        // never nested inside the first.
        server.server().Post("/2/files/download", [this, record](const httplib::Request& req, httplib::Response& res) {
            record(req);
            std::lock_guard lock(mutex);
            reply(res);
        });
        server.server().Post("/2/files/get_temporary_link",
                             [this, record](const httplib::Request& req, httplib::Response& res) {
                                 record(req);
                                 std::lock_guard lock(mutex);
                                 reply(res);
                             });
        ASSERT_TRUE(server.start());
        DropboxClientConfiguration c;
        // apiHost has no trailing slash and contentHost has one; requests to both still reach the
        // /2/files routes, as the path checks show.
        c.apiHost = server.url("");
        c.contentHost = server.url("/");
        c.session = &session;
        client = std::make_unique<DropboxClient>(kToken, c);
    }

    void setReply(std::function<void(httplib::Response&)> r) {
        std::lock_guard lock(mutex);
        reply = std::move(r);
    }
    // Returns a copy taken under the lock, so the test can read it while a server thread may be
    // writing seen.
    SeenRequest lastRequest() {
        std::lock_guard lock(mutex);
        return seen;
    }

    // Runs the main run loop until `done` holds (completions come on the main queue).
    static bool waitOnMain(const bool& done) {
        // Gives up after 20 s and returns false, so a lost completion fails the assertion instead
        // of hanging the test.
        return RunLoop::main().runUntil([&] { return done; }, seconds(20));
    }

    DispatchQueue namedQueue{"test.dropbox.callback"};  // outlives the session that posts to it
    TestHttpServer server;
    URLSession session;  // destroyed before the server, so no kept-alive connection delays its stop
    std::unique_ptr<DropboxClient> client;
    std::mutex mutex;
    SeenRequest seen;
    std::function<void(httplib::Response&)> reply;
};

TEST(HeaderSafeJsonTest, EscapesDeleteAndEverythingBeyondAscii) {
    // ASCII input passes through as a one-key object whose key is path.
    EXPECT_EQ(headerSafePathArgument("/mods/content.json"), R"({"path":"/mods/content.json"})");
    EXPECT_EQ(headerSafePathArgument("/mods/caf\xC3\xA9 \xF0\x9F\x8F\x8E\x7F\".png"),
              R"({"path":"/mods/caf\u00e9 \ud83c\udfce\u007f\".png"})");
    EXPECT_EQ(headerSafeJson(R"({"name":"Über"})"), R"({"name":"\u00dcber"})");
}

TEST_F(DropboxClientTest, DownloadSendsHeaderArgumentAndReadsMetadataOnTheMainQueue) {
    // The result header holds escaped text and an unknown future_field; parsing keeps the known
    // fields and ignores the extra one.
    setReply([](httplib::Response& res) {
        res.set_header(
            "Dropbox-API-Result",
            R"({"name": "caf\u00e9 \ud83c\udfce.json", "id": "id:abc", "client_modified": "2024-01-02T03:04:05Z",)"
            R"( "server_modified": "2024-01-02T03:04:05Z", "rev": "015f0a1b2c3d", "size": 7,)"
            R"( "path_display": "/mods/caf\u00e9 \ud83c\udfce.json", "is_downloadable": true, "future_field": [1]})");
        res.set_content("{\"a\":1}", "application/octet-stream");
    });
    bool done = false;
    bool onMain = false;
    std::optional<DownloadResult> result;
    std::optional<CallError> error;
    // The path holds multi-byte UTF-8, and it goes out escaped in the Dropbox-API-Arg header, as
    // the seen.arg check shows.
    client->files().download("/mods/caf\xC3\xA9 \xF0\x9F\x8F\x8E.json", [&](auto r, auto e) {
        onMain = RunLoop::main().isMainThread();
        result = std::move(r);
        error = std::move(e);
        done = true;
    });
    ASSERT_TRUE(waitOnMain(done));
    EXPECT_TRUE(onMain);
    // The error description is streamed on failure so the cause appears in the test output.
    ASSERT_TRUE(result) << (error ? error->description() : "");
    EXPECT_FALSE(error);
    EXPECT_EQ(result->data.view(), "{\"a\":1}");
    // The escaped name from the header decodes back to exactly the UTF-8 bytes used in the path.
    EXPECT_EQ(result->metadata.name, "caf\xC3\xA9 \xF0\x9F\x8F\x8E.json");
    EXPECT_EQ(result->metadata.size, 7u);
    EXPECT_EQ(result->metadata.isDownloadable, true);
    auto seenRequest = lastRequest();
    EXPECT_EQ(seenRequest.method, "POST");
    EXPECT_EQ(seenRequest.path, "/2/files/download");
    EXPECT_EQ(seenRequest.authorization, std::string("Bearer ") + kToken);
    EXPECT_EQ(seenRequest.arg, R"({"path":"/mods/caf\u00e9 \ud83c\udfce.json"})");
    // Download carries its argument in a header and sends an empty body with no Content-Type.
    EXPECT_FALSE(seenRequest.hasContentType);
    EXPECT_EQ(seenRequest.body, "");
}

TEST_F(DropboxClientTest, TemporaryLinkSendsJsonAndAcceptsMetadataWithOrWithoutTag) {
    // Metadata with and without the .tag field must parse the same way.
    for (const char* tag : {"", R"(".tag": "file", )"}) {
        setReply([tag](httplib::Response& res) {
            res.set_content(
                std::string(R"({"metadata": {)") + tag +
                    R"("name": "a.png", "id": "id:1", "rev": "0123456789a", "size": 3}, "link": "https://dl.example/x/a.png"})",
                "application/json");
        });
        bool done = false;
        std::optional<TemporaryLinkResult> result;
        client->files().getTemporaryLink("/mods/a.png", [&](auto r, auto) {
            result = std::move(r);
            done = true;
        });
        ASSERT_TRUE(waitOnMain(done));
        ASSERT_TRUE(result) << tag;
        EXPECT_EQ(result->link, "https://dl.example/x/a.png");
        EXPECT_EQ(result->metadata.name, "a.png");
        auto seenRequest = lastRequest();
        EXPECT_EQ(seenRequest.path, "/2/files/get_temporary_link");
        // Unlike download, the temporary-link call sends its argument as a JSON body.
        EXPECT_EQ(seenRequest.contentType, "application/json");
        EXPECT_EQ(seenRequest.body, R"({"path":"/mods/a.png"})");
    }
}

TEST_F(DropboxClientTest, ErrorRepliesBecomeTypedCallErrors) {
    struct Case {
        int status;
        std::string body;
        std::string contentType;
        std::string retryAfter;
        CallError::Kind kind;
        std::string summaryPrefix;
        std::string leafTag;
        std::optional<int> retry;
        std::string descriptionPart;
    };
    // Each status maps to a kind: 401 is auth, 409 route, 400 bad input, 429 rate limit, 503
    // internal server error and 403 access, while another status such as 404 is a plain HTTP
    // error. For the first 429 the Retry-After header gives 3, which wins over the body's
    // retry_after of 1; the plain-text 429 has no header and leaves it unset.
    const std::vector<Case> cases = {
        {401, R"({"error_summary": "expired_access_token/..", "error": {".tag": "expired_access_token"}})",
         "application/json", "", CallError::Kind::authError, "expired_access_token/", "expired_access_token",
         std::nullopt, "API auth error - expired_access_token/"},
        {401, R"({"error_summary": "invalid_access_token/...", "error": {".tag": "invalid_access_token"}})",
         "application/json", "", CallError::Kind::authError, "invalid_access_token/", "invalid_access_token",
         std::nullopt, "API auth error"},
        {409, R"({"error_summary": "path/not_found/.....", "error": {".tag": "path", "path": {".tag": "not_found"}}})",
         "application/json", "", CallError::Kind::routeError, "path/not_found/", "not_found", std::nullopt,
         "API route error - path/not_found/"},
        {400,
         R"(Error in call to API function "files/download": HTTP header "Dropbox-API-Arg": could not decode input as JSON)",
         "text/plain", "", CallError::Kind::badInputError, "", "", std::nullopt,
         "Bad Input: Error in call to API function"},
        {429,
         R"({"error_summary": "too_many_requests/..", "error": {"reason": {".tag": "too_many_requests"}, "retry_after": 1}})",
         "application/json", "3", CallError::Kind::rateLimitError, "too_many_requests/", "too_many_requests", 3,
         "retry after 3 s"},
        {429, "too many requests", "text/plain", "", CallError::Kind::rateLimitError, "", "", std::nullopt,
         "rate limit"},
        {503, "<html>busy</html>", "text/html", "", CallError::Kind::internalServerError, "", "", std::nullopt,
         "internal server error (503)"},
        {403, R"({"error_summary": "no_permission/.", "error": {".tag": "no_permission"}})", "application/json", "",
         CallError::Kind::accessError, "no_permission/", "no_permission", std::nullopt, "API access error"},
        {404, "nothing", "text/plain", "", CallError::Kind::httpError, "", "", std::nullopt, "HTTP Error 404"},
    };
    for (const auto& c : cases) {
        // c is captured by reference; it stays alive until its request has been answered, and the
        // next iteration replaces this reply before sending another request.
        setReply([&c](httplib::Response& res) {
            res.status = c.status;
            res.set_header("X-Dropbox-Request-Id", "req42");
            if (!c.retryAfter.empty()) res.set_header("Retry-After", c.retryAfter);
            res.set_content(c.body, c.contentType);
        });
        bool done = false;
        std::optional<CallError> error;
        std::optional<DownloadResult> result;
        client->files().download("/mods/content.json", [&](auto r, auto e) {
            result = std::move(r);
            error = std::move(e);
            done = true;
        });
        ASSERT_TRUE(waitOnMain(done)) << c.status;
        EXPECT_FALSE(result);
        ASSERT_TRUE(error) << c.status;
        EXPECT_EQ(error->kind, c.kind) << c.body;
        // Every error keeps the HTTP status and the X-Dropbox-Request-Id value, and its
        // description shows that id in a tag.
        EXPECT_EQ(error->statusCode, c.status);
        EXPECT_EQ(error->requestId, "req42");
        // For non-JSON bodies the expected prefix and leaf tag are empty. leafTag goes to the
        // innermost .tag, so the 409 path error yields not_found rather than path.
        EXPECT_TRUE(error->summaryHasPrefix(c.summaryPrefix)) << error->errorSummary;
        EXPECT_EQ(error->leafTag(), c.leafTag) << c.body;
        EXPECT_EQ(error->retryAfterSeconds, c.retry) << c.body;
        EXPECT_NE(error->description().find(c.descriptionPart), std::string::npos) << error->description();
        EXPECT_NE(error->description().find("[request-id req42]"), std::string::npos) << error->description();
    }
}

// A 200 reply without the Dropbox-API-Result header gives no metadata, so the call ends in a
// client error that names the header.
TEST_F(DropboxClientTest, SuccessWithoutReadableResultIsAnError) {
    setReply([](httplib::Response& res) { res.set_content("bytes", "application/octet-stream"); });
    bool done = false;
    std::optional<CallError> error;
    client->files().download("/a", [&](auto, auto e) {
        error = std::move(e);
        done = true;
    });
    ASSERT_TRUE(waitOnMain(done));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, CallError::Kind::clientError);
    EXPECT_NE(error->description().find("Dropbox-API-Result"), std::string::npos);
}

TEST_F(DropboxClientTest, TransportFailureIsAClientErrorAndTheClientMayGoAway) {
    // The port is kept and the server stopped, so the new client aims at an address where the
    // connection is refused.
    const int port = server.port();
    server.stop();
    DropboxClientConfiguration c;
    c.apiHost = "http://127.0.0.1:" + std::to_string(port);
    c.contentHost = c.apiHost;
    c.session = &session;
    auto gone = std::make_unique<DropboxClient>(kToken, c);
    bool done = false;
    std::optional<CallError> error;
    gone->files().getTemporaryLink("/a.png", [&](auto, auto e) {
        error = std::move(e);
        done = true;
    });
    gone.reset();  // the call keeps what it needs
    ASSERT_TRUE(waitOnMain(done));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, CallError::Kind::clientError);
    ASSERT_TRUE(error->transportError);
    EXPECT_EQ(error->transportError->code, -1004);
    // With no reply there is no request id, and the description is the transport error's text
    // alone.
    EXPECT_EQ(error->description(), "Error Domain=NSURLErrorDomain Code=-1004 \"Could not connect to the server.\"");
}

TEST_F(DropboxClientTest, CompletionRunsOnANamedQueueWhenGiven) {
    setReply([](httplib::Response& res) {
        res.set_content(
            R"({"metadata": {"name": "a", "id": "id:1", "rev": "0123456789a", "size": 1}, "link": "https://x/a"})",
            "application/json");
    });
    // The completion runs on this queue rather than the main thread, so the test waits on a
    // condition variable instead of the main run loop.
    DispatchQueue& queue = namedQueue;
    std::mutex m;
    std::condition_variable cv;
    bool done = false, onQueue = false;
    client->files().getTemporaryLink(
        "/a",
        [&](auto, auto) {
            std::lock_guard lock(m);
            onQueue = queue.isCurrent();
            done = true;
            cv.notify_all();
        },
        &queue);
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; }));
    EXPECT_TRUE(onQueue);
}

TEST_F(DropboxClientTest, DescriptionNamesHostsButNeverTheToken) {
    // The description names the hosts but contains neither the whole token nor the distinctive
    // part checked next.
    const std::string d = client->description();
    EXPECT_EQ(d.find(kToken), std::string::npos);
    EXPECT_EQ(d.find("TestAccessToken"), std::string::npos);
    EXPECT_NE(d.find(server.url("")), std::string::npos);
    // A client built from a token alone uses the default API and content hosts.
    EXPECT_EQ(DropboxClient("t").description(),
              "DropboxClient(apiHost: https://api.dropboxapi.com, contentHost: https://content.dropboxapi.com)");
}

TEST(CallErrorTest, ReplyTextsReachTheLogAsOneLineOfWholeCharacters) {
    // Only the status is set, so there is no request-id header and the description shows none.
    HTTPURLResponse response;
    response.statusCode = 502;
    std::string longPage;
    for (int i = 0; i < 200; ++i) longPage += "\xC3\xA9\xE2\x82\xAC";  // "é€", 5 bytes a pair
    struct Case {
        std::string body;
        std::string expectedDetail;  // after "internal server error (502): "
    };
    // Control characters become backslash escapes, and invalid UTF-8 bytes, including an encoded
    // surrogate, each become a lowercase \x escape with two hex digits.
    const std::vector<Case> cases = {
        {"<html>\r\n<body>Bad\tGateway</body>\n</html>\n", "<html>\\r\\n<body>Bad\\tGateway</body>\\n</html>\\n"},
        {std::string("nul\0bell\x07"
                     "del\x7F",
                     13),
         "nul\\x00bell\\x07del\\x7f"},
        {"broken \xC3 and \xFF\xFE bytes, \xED\xA0\x80 a surrogate",
         "broken \\xc3 and \\xff\\xfe bytes, \\xed\\xa0\\x80 a surrogate"},
        // Cut at 300 bytes of the body, never inside a character: 60 pairs take exactly 300.
        {longPage, longPage.substr(0, 300) + "..."},
        {"x" + longPage, "x" + longPage.substr(0, 297) + "..."},
    };
    // With the leading x, 298 bytes end after an é, and the next 3-byte € would reach 301, so the
    // cut falls at 298 rather than 300.
    for (const auto& c : cases) {
        const CallError error = CallError::fromResponse(response, c.body);
        // Every case begins with the none request-id tag and the 502 category text, followed by
        // the escaped and possibly cut body.
        EXPECT_EQ(error.description(), "[request-id none] internal server error (502): " + c.expectedDetail);
    }
    // Texts of a JSON error reply are escaped as well.
    const CallError json = CallError::fromResponse(
        [] {
            HTTPURLResponse r;
            r.statusCode = 409;
            // The request id holds a newline, and it is escaped inside the tag as well.
            r.allHeaderFields = {{"X-Dropbox-Request-Id", "a\nb"}};
            return r;
        }(),
        R"({"error_summary": "path/not_found/\n..", "error": {".tag": "path"}, "user_message": "line one\nline two"})");
    // For a JSON error the description is the category and summary followed by the user message in
    // parentheses, all escaped.
    EXPECT_EQ(json.description(), "[request-id a\\nb] API route error - path/not_found/\\n.. (line one\\nline two)");
}

}  // namespace
