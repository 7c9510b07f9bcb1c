/*
 * Covers how the controller obtains an access token and a client: exchanging the authorization
 * code on first run, refreshing with a stored or fallback token, and each failure path, with the
 * log lines and delegate calls each one produces. RecordingDelegate counts the results reported to
 * it. SessionTest adds helpers that find the success line and check that the access token never
 * appears unredacted. Some tests put a TestHttpServer in place of the token endpoint to send
 * crafted replies. parseTokenResponse and redactedSecret are also tested on their own.
 */
#include <sys/stat.h>

#include <atomic>

#include "app/remote/SecretRedaction.h"
#include "tests/net/TestHttpServer.h"
#include "tests/remote/RemoteFixture.h"

using namespace remotetest;
using velmora::DropBoxInitializationDelegateHandler;

namespace {

class RecordingDelegate : public DropBoxInitializationDelegateHandler {
public:
    // The counters are atomic because the result can be reported off the main thread; onMainThread
    // can only change from false to true.
    void dropBoxInitializationDidFinish(bool success) override {
        (success ? successes : failures)++;
        onMainThread = onMainThread || platform::RunLoop::main().isMainThread();
    }
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::atomic<bool> onMainThread{false};
};

class SessionTest : public RemoteFixture {
protected:
    std::string successLine() const {
        for (const auto& line : log.lines())
            if (line.starts_with("good job")) return line;
        return "";
    }
    // No line may hold the access token in the clear.
    void expectTokenNeverLogged() const {
        // Asserts that a token exists first, since an empty token would be found in every line.
        const std::string token = controller->currentAccessToken();
        ASSERT_FALSE(token.empty());
        for (const auto& line : log.lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;
    }
    std::string clientDescription() const {
        // The client description that the success line ends with; both hosts are the local server.
        return "Optional(DropboxClient(apiHost: " + server->baseUrl() + ", contentHost: " + server->baseUrl() + "))";
    }
};

TEST_F(SessionTest, FirstRunExchangesTheCodeStoresTheRefreshTokenAndMakesAClient) {
    startServer();
    auto delegate = std::make_shared<RecordingDelegate>();
    controller->setOperationHandlerDelegate(delegate);
    EXPECT_FALSE(controller->dropBoxClientInstance());
    controller->refreshAccessToken();
    // Waits for either result, so a failure ends the wait instead of running into the timeout.
    ASSERT_TRUE(waitFor([&] { return delegate->successes + delegate->failures > 0; }));

    EXPECT_EQ(delegate->successes, 1);
    EXPECT_FALSE(delegate->onMainThread);
    EXPECT_TRUE(controller->isDropBoxInitialized());
    ASSERT_TRUE(controller->dropBoxClientInstance());
    const std::string token = controller->currentAccessToken();
    EXPECT_TRUE(token.starts_with("sl.")) << token;
    EXPECT_EQ(successLine(),
              "good job first open token  " + velmora::redactedSecret(token) + "," + clientDescription());
    expectTokenNeverLogged();

    auto stored = defaults.string("refreshToken");
    ASSERT_TRUE(stored);
    // The stored token is the one granted for the code, not the configured fallback.
    EXPECT_NE(*stored, kFallback);
    // The refresh token sits in a file only its owner can read.
    struct stat info {};
    ASSERT_EQ(::stat(defaults.file().c_str(), &info), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for anyone
    // else.
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(SessionTest, LaterRunUsesTheStoredTokenAndSendsOneRequest) {
    startServer();
    // With a stored refresh token, the code exchange is skipped.
    defaults.setValue("refreshToken", std::string(kFallback));
    controller->refreshAccessToken();
    ASSERT_TRUE(waitFor([&] { return controller->isDropBoxInitialized(); }));
    EXPECT_TRUE(successLine().starts_with("good job token update sl."));
    EXPECT_TRUE(successLine().ends_with("(redacted)," + clientDescription())) << successLine();
    EXPECT_EQ(server->requestCount(), 1u);  // no code exchange
    expectTokenNeverLogged();

    // Once a client exists, nothing more is sent.
    controller->refreshAccessToken();
    // Drains instead of waiting, because nothing is expected to happen.
    drainMainQueue();
    EXPECT_EQ(server->requestCount(), 1u);
}

TEST_F(SessionTest, RejectedCodeFallsBackToTheConfiguredTokenWithoutStoringIt) {
    // With no accepted codes the exchange fails and the fallback token is used: two requests, and
    // the fallback is not written to defaults.
    serverSettings.authorizationCodes.clear();
    startServer();
    controller->refreshAccessToken();
    ASSERT_TRUE(waitFor([&] { return controller->isDropBoxInitialized(); }));
    EXPECT_TRUE(successLine().starts_with("good job token update ")) << successLine();
    EXPECT_EQ(server->requestCount(), 2u);
    EXPECT_FALSE(defaults.value("refreshToken"));
}

TEST_F(SessionTest, NonStringRefreshTokenCountsAsMissing) {
    startServer();
    // A stored value of the wrong type is treated as absent, so the first-run code exchange runs
    // and stores a string.
    defaults.setValue("refreshToken", true);
    controller->refreshAccessToken();
    ASSERT_TRUE(waitFor([&] { return controller->isDropBoxInitialized(); }));
    EXPECT_TRUE(successLine().starts_with("good job first open token  ")) << successLine();
    EXPECT_TRUE(defaults.string("refreshToken"));
}

TEST_F(SessionTest, RejectedStoredTokenTellsTheDelegateAndKeepsTheToken) {
    startServer();
    // A refused stored token ends in failure, without trying the fallback and without erasing the
    // stored token.
    defaults.setValue("refreshToken", std::string("RevokedToken0123456789"));
    auto delegate = std::make_shared<RecordingDelegate>();
    controller->setOperationHandlerDelegate(delegate);
    controller->refreshAccessToken();
    ASSERT_TRUE(waitFor([&] { return delegate->failures > 0; }));
    EXPECT_TRUE(log.contains("error initDropBox"));
    EXPECT_FALSE(controller->isDropBoxInitialized());
    EXPECT_FALSE(controller->dropBoxClientInstance());
    EXPECT_EQ(controller->currentAccessToken(), "");
    EXPECT_EQ(defaults.string("refreshToken"), "RevokedToken0123456789");
    EXPECT_EQ(server->requestCount(), 1u);  // no fallback in this case
}

TEST_F(SessionTest, CodeExchangeThenRefusedAccessTokenLogsTheFirstOpenFailure) {
    // An endpoint that grants a refresh token for the code but then refuses to exchange it.
    TestHttpServer endpoint;
    // Grants tokens for the authorization-code body and refuses every other request.
    endpoint.server().Post("/oauth2/token", [](const httplib::Request& req, httplib::Response& res) {
        if (req.body.find("grant_type=authorization_code") != std::string::npos)
            res.set_content(R"({"refresh_token": "GrantedRefresh0123", "access_token": "sl.x"})", "application/json");
        else
            res.set_content(R"({"error": "invalid_grant"})", "application/json");
    });
    ASSERT_TRUE(endpoint.start());
    settings.appKey = kAppKey;
    settings.appSecret = kAppSecret;
    settings.authorizationCode = kCode;
    settings.tokenEndpoint = endpoint.url("/oauth2/token");
    // A fresh session for a controller that belongs to this test, not to the fixture.
    session = std::make_unique<platform::URLSession>();
    velmora::DropBoxFileManagementController own(settings, defaults, *session);
    auto delegate = std::make_shared<RecordingDelegate>();
    own.setOperationHandlerDelegate(delegate);
    own.refreshAccessToken();
    ASSERT_TRUE(waitFor([&] { return delegate->failures > 0; }));
    session.reset();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"error getReshreshToken"});
    EXPECT_EQ(defaults.string("refreshToken"), "GrantedRefresh0123");  // written before the second request
    EXPECT_FALSE(own.isDropBoxInitialized());
}

TEST_F(SessionTest, UnreachableEndpointLogsTheErrorAndTheNextAttemptSucceeds) {
    startServer();
    auto delegate = std::make_shared<RecordingDelegate>();
    controller->setOperationHandlerDelegate(delegate);
    catalogserver::FaultSwitches refuse;
    refuse.refuseConnections = true;
    server->setFaults(refuse);
    controller->refreshAccessToken();
    // Waits on the log line, because a transport failure produces no delegate call.
    ASSERT_TRUE(waitFor([&] { return log.contains("Could not connect to the server."); }));
    drainMainQueue();
    EXPECT_EQ(delegate->successes + delegate->failures, 0);  // a transport failure tells nobody
    EXPECT_FALSE(controller->isDropBoxInitialized());

    // Clears the faults; the next attempt starts over and succeeds.
    server->setFaults({});
    controller->refreshAccessToken();
    ASSERT_TRUE(waitFor([&] { return controller->isDropBoxInitialized(); }));
    EXPECT_EQ(delegate->successes, 1);
}

TEST_F(SessionTest, ReplyThatIsNoJsonObjectLogsError) {
    startServer();
    catalogserver::FaultSwitches errors;
    // With server errors on, the reply is not a JSON object, and only "error" is logged.
    errors.serverErrors = true;
    server->setFaults(errors);
    controller->refreshAccessToken();
    ASSERT_TRUE(waitFor([&] { return log.contains("error"); }));
    drainMainQueue();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"error"});
    EXPECT_FALSE(controller->isDropBoxInitialized());
}

TEST_F(SessionTest, TokenRequestsCarryCredentialsAndFormEncodedValues) {
    TestHttpServer endpoint;
    std::mutex m;
    std::vector<std::string> bodies, authorizations, types;
    endpoint.server().Post("/oauth2/token", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        bodies.push_back(req.body);
        authorizations.push_back(req.get_header_value("Authorization"));
        types.push_back(req.get_header_value("Content-Type"));
        res.set_content(R"({"error": "invalid_grant"})", "application/json");
    });
    ASSERT_TRUE(endpoint.start());
    settings.appKey = kAppKey;
    settings.appSecret = kAppSecret;
    settings.tokenEndpoint = endpoint.url("/oauth2/token");
    session = std::make_unique<platform::URLSession>();
    velmora::DropBoxFileManagementController own(settings, defaults, *session);
    std::atomic<int> done{0};
    // Three requests are sent together; the bodies are sorted afterwards, since they may arrive in
    // any order.
    own.requestAccessToken(kFallback, [&](std::optional<std::string> token) {
        EXPECT_FALSE(token);
        ++done;
    });
    // A token that holds & and = must be percent-encoded, so it cannot add a form field of its
    // own.
    own.requestAccessToken("abc&grant_type=authorization_code", [&](auto) { ++done; });
    own.requestRefreshToken(kCode, [&](auto) { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 3; }));
    session.reset();
    std::lock_guard lock(m);
    std::sort(bodies.begin(), bodies.end());
    std::vector<std::string> expected = {
        std::string("code=") + kCode + "&grant_type=authorization_code",
        "refresh_token=abc%26grant_type%3Dauthorization_code&grant_type=refresh_token",
        std::string("refresh_token=") + kFallback + "&grant_type=refresh_token",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bodies, expected);
    // Every request carries the same Basic credentials, built from the app key and secret.
    for (const auto& a : authorizations) EXPECT_EQ(a, "Basic azN5Zm9ydGVzdHMwMDAxOnMzY3JldGZvcnRlc3QwMQ==");
    for (const auto& t : types) EXPECT_EQ(t, "application/x-www-form-urlencoded");
}

// parseTokenResponse calls back with the named field for any JSON object reply, or with nothing
// when that field is missing or not a string. For no data, a transport error or a reply that is
// not an object, it logs instead of calling back.
TEST(ParseTokenResponseTest, OutcomesByReply) {
    platform::LogCapture log;
    struct Case {
        std::optional<std::string> data;
        std::optional<platform::Error> error;
        const char* logLine;  // null: nothing logged
        bool called;
        std::optional<std::string> value;
    };
    platform::Error refused{
        "NSURLErrorDomain", -1004, {{"NSLocalizedDescription", "Could not connect to the server."}}};
    const std::vector<Case> cases = {
        {R"({"access_token": "sl.abc", "expires_in": 14400})", {}, nullptr, true, "sl.abc"},
        {R"({"error": "invalid_grant"})", {}, nullptr, true, std::nullopt},
        {R"({"access_token": 5})", {}, nullptr, true, std::nullopt},
        {"[1, 2]", {}, "error", false, std::nullopt},
        {"<html>", {}, "error", false, std::nullopt},
        {std::nullopt, {}, "No data Available", false, std::nullopt},
        {std::nullopt, refused, "Could not connect to the server.", false, std::nullopt},
    };
    for (const auto& c : cases) {
        log.clear();
        bool called = false;
        std::optional<std::string> value;
        std::optional<platform::Data> data;
        if (c.data) data = platform::Data::fromString(*c.data);
        velmora::DropBoxFileManagementController::parseTokenResponse(data, c.error, "access_token", [&](auto v) {
            called = true;
            value = v;
        });
        EXPECT_EQ(called, c.called) << c.data.value_or("<none>");
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(log.lines(), c.logLine ? std::vector<std::string>{c.logLine} : std::vector<std::string>{});
    }
}

TEST(SecretRedactionTest, ShowsOnlyTheStartOfLongSecrets) {
    // Long secrets keep their first six characters before the marker; short and empty ones show
    // only the marker.
    EXPECT_EQ(velmora::redactedSecret("sl.AbCdEfGhIjKlMnOp"), "sl.AbC\u2026(redacted)");
    EXPECT_EQ(velmora::redactedSecret("short"), "\u2026(redacted)");
    EXPECT_EQ(velmora::redactedSecret(""), "\u2026(redacted)");
}

}  // namespace
