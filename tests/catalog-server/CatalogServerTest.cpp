// The local catalog server against the Dropbox wire facts, driven by a plain HTTP client.
#include <limits>
#include <thread>

#include "platform/foundation/Paths.h"
#include "tests/catalog-server/CatalogServerFixture.h"
#include "tools/catalog-server/ServerClock.h"

namespace catalogtest {
namespace {

using catalogserver::CatalogServer;
using catalogserver::FaultSwitches;
using nlohmann::json;

TEST_F(CatalogServerTest, CodeGrantIsOneTimeAndIssuesARefreshTokenThatWorks) {
    auto first = tokenRequest(std::string("code=") + code + "&grant_type=authorization_code");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    auto reply = json::parse(first->body);
    // rfind(x, 0) == 0 is a starts-with check, used throughout: the access token must begin with
    // "sl.".
    EXPECT_EQ(reply["access_token"].get<std::string>().rfind("sl.", 0), 0u);
    EXPECT_EQ(reply["token_type"], "bearer");
    EXPECT_EQ(reply["expires_in"], 14400);
    EXPECT_TRUE(reply["scope"].is_string());
    EXPECT_TRUE(reply["uid"].is_string());
    // account_id must be 40 characters, a 5-character prefix plus 35.
    EXPECT_EQ(reply["account_id"].get<std::string>().size(), 5u + 35u);
    auto issued = reply["refresh_token"].get<std::string>();
    EXPECT_FALSE(issued.empty());

    auto second = tokenRequest(std::string("code=") + code + "&grant_type=authorization_code");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 400);
    EXPECT_EQ(json::parse(second->body),
              json::parse(R"({"error": "invalid_grant", "error_description": "code doesn't exist or has expired"})"));

    auto refreshed = tokenRequest("refresh_token=" + issued + "&grant_type=refresh_token");
    ASSERT_TRUE(refreshed);
    ASSERT_EQ(refreshed->status, 200);
    auto refreshReply = json::parse(refreshed->body);
    // A refresh grant yields only a new access token, never a new refresh token.
    EXPECT_FALSE(refreshReply.contains("refresh_token"));
    // The file is stored as Content.json, so this lower-case path expects lookups to ignore letter
    // case.
    EXPECT_EQ(download(R"({"path": "/mods/content.json"})", refreshReply["access_token"])->status, 200);

    // Refresh tokens do not expire: a restarted server still takes the one it issued.
    server_ = std::make_unique<CatalogServer>(root_, settings_);
    // The assignment destroys the old server. The new one has no log hook and picks its own port,
    // and client() follows server_ to that port.
    ASSERT_TRUE(server_->start());
    auto afterRestart = tokenRequest("refresh_token=" + issued + "&grant_type=refresh_token");
    ASSERT_TRUE(afterRestart);
    EXPECT_EQ(afterRestart->status, 200);
}

TEST_F(CatalogServerTest, TokenEndpointRejectsBadGrantsAndCredentials) {
    struct Case {
        std::string body;
        std::string key;
        std::string secret;
        std::string error;  // up to the first ':'
        std::string description;
    };
    const std::string refresh = std::string("refresh_token=") + refreshToken + "&grant_type=refresh_token";
    const std::vector<Case> cases = {
        {refresh, appKey, "wrongsecret0000", "invalid_client", ""},
        {refresh, "wrongkey0000000", appSecret, "invalid_client", ""},
        {"refresh_token=NoSuchTokenAnywhere&grant_type=refresh_token", appKey, appSecret, "invalid_grant",
         "refresh token is invalid or revoked"},
        {"refresh_token=not%20a%20token&grant_type=refresh_token", appKey, appSecret, "invalid_grant",
         "refresh token is malformed"},
        {"code=unknown&grant_type=authorization_code", appKey, appSecret, "invalid_grant",
         "code doesn't exist or has expired"},
        {"grant_type=password", appKey, appSecret, "unsupported_grant_type", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.body + " as " + test.key);
        auto res = tokenRequest(test.body, test.key, test.secret);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        auto reply = json::parse(res->body);
        auto error = reply["error"].get<std::string>();
        // Compares the error only up to its first ':'; with no ':', find gives npos and substr
        // keeps the whole string.
        EXPECT_EQ(error.substr(0, error.find(':')), test.error);
        // An empty expected description leaves error_description unchecked.
        if (!test.description.empty()) {
            EXPECT_EQ(reply["error_description"], test.description);
        }
    }

    // With no Authorization header and no client_id, the expected error is invalid_request, not
    // invalid_client.
    auto anonymous =
        client().Post("/oauth2/token", std::string("grant_type=refresh_token&refresh_token=") + refreshToken,
                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 400);
    EXPECT_EQ(json::parse(anonymous->body)["error"], "invalid_request");
}

TEST_F(CatalogServerTest, TokenEndpointTakesGrantAndCredentialsInEveryForm) {
    const std::string grant = std::string("grant_type=refresh_token&refresh_token=") + refreshToken;
    const std::string credentials = std::string("client_id=") + appKey + "&client_secret=" + appSecret;
    const httplib::Headers basic = {
        {"Authorization", "Basic " + platform::base64Encode(std::string(appKey) + ":" + appSecret)}};
    struct Case {
        const char* name;
        std::string query;
        std::string body;
        httplib::Headers headers;
        std::string contentType;
    };
    // Each case places the grant and the client credentials differently among the query string,
    // the form body and a Basic header. Every case must yield a token that downloads.
    const std::vector<Case> cases = {
        {"form body, form credentials", "", grant + "&" + credentials, {}, "application/x-www-form-urlencoded"},
        {"form body, Basic", "", grant, basic, "application/x-www-form-urlencoded"},
        // What the official SDKs send for a refresh: everything in the query, no body.
        {"query only", grant + "&" + credentials, "", {}, "application/json"},
        {"query grant, Basic", grant, "", basic, "application/x-www-form-urlencoded"},
        {"query grant, form credentials", grant, credentials, {}, "application/x-www-form-urlencoded"},
        {"form grant, query credentials", credentials, grant, {}, "application/x-www-form-urlencoded"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The '?' and query are added only when the case has a query.
        auto res = client().Post("/oauth2/token" + (test.query.empty() ? "" : "?" + test.query), test.headers,
                                 test.body, test.contentType);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(
            download(R"({"path": "/mods/content.json"})", json::parse(res->body).value("access_token", ""))->status,
            200);
    }
    // A code grant in the query string, redeemed once.
    auto codeGrant =
        client().Post(std::string("/oauth2/token?grant_type=authorization_code&code=") + code + "&" + credentials,
                      httplib::Headers{}, "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(codeGrant);
    EXPECT_EQ(codeGrant->status, 200);
    EXPECT_TRUE(json::parse(codeGrant->body).contains("refresh_token"));
}

TEST_F(CatalogServerTest, AccessTokensExpireByClockOrOnDemand) {
    const std::string argument = R"({"path": "/mods/content.json"})";
    // Expects a 401 whose error_summary begins with the error's .tag, up to the first '/', and
    // returns that tag.
    auto summaryOf = [](const httplib::Result& res) {
        EXPECT_EQ(res->status, 401);
        auto reply = json::parse(res->body);
        EXPECT_EQ(reply["error"][".tag"], reply["error_summary"].get<std::string>().substr(
                                              0, reply["error_summary"].get<std::string>().find('/')));
        return reply["error"][".tag"].get<std::string>();
    };
    // A token the server never issued reads as invalid, not expired.
    EXPECT_EQ(summaryOf(download(argument, "sl.neverIssued")), "invalid_access_token");

    auto early = accessToken();
    EXPECT_EQ(download(argument, early)->status, 200);
    // expireAllTokens expires tokens issued before it; the token fetched next still works.
    server_->expireAllTokens();
    EXPECT_EQ(summaryOf(download(argument, early)), "expired_access_token");

    auto later = accessToken();
    EXPECT_EQ(download(argument, later)->status, 200);
    // With the 14400-second lifetime, the token still works at 14399 seconds and expires one
    // second later, on both routes.
    server_->advanceClock(14399);
    EXPECT_EQ(download(argument, later)->status, 200);
    server_->advanceClock(1);
    EXPECT_EQ(summaryOf(download(argument, later)), "expired_access_token");
    EXPECT_EQ(temporaryLink(R"({"path": "/mods/content.json"})", later)->status, 401);

    // With no Authorization header at all, the server answers 400 with a plain-text body rather
    // than the JSON 401.
    auto missing = client().Post("/2/files/download", httplib::Headers{{"Dropbox-API-Arg", argument}});
    EXPECT_EQ(missing->status, 400);
    EXPECT_EQ(missing->get_header_value("Content-Type").rfind("text/plain", 0), 0u);
}

TEST_F(CatalogServerTest, DownloadSpeaksHeaderSafeJson) {
    auto token = accessToken();
    // "/MODS/ünï 😀.PNG" with the escapes a client must send, in another letter case.
    auto res = download(R"({"path": "/MODS/\u00fcn\u00cf \ud83d\ude00.PNG"})", token);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "picture bytes");
    EXPECT_TRUE(res->has_header("X-Dropbox-Request-Id"));
    auto header = res->get_header_value("Dropbox-API-Result");
    for (char c : header)
        ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) << header;
    EXPECT_NE(header.find(R"(\ud83d\ude00)"), std::string::npos);
    auto metadata = json::parse(header);
    EXPECT_EQ(metadata["name"], unicodeName);
    EXPECT_EQ(metadata["path_display"], "/mods/" + unicodeName);
    EXPECT_EQ(metadata["path_lower"], "/mods/\xC3\xBCn\xC3\xAF \xF0\x9F\x98\x80.png");
    // 13 is the length of "picture bytes".
    EXPECT_EQ(metadata["size"], 13);
    EXPECT_EQ(metadata["id"].get<std::string>().rfind("id:", 0), 0u);
    // rev must have at least 9 characters, content_hash exactly 64, and server_modified exactly
    // 20.
    EXPECT_GE(metadata["rev"].get<std::string>().size(), 9u);
    EXPECT_EQ(metadata["content_hash"].get<std::string>().size(), 64u);
    EXPECT_EQ(metadata["server_modified"].get<std::string>().size(), 20u);

    // The same file through its id, through GET with the `arg` parameter, and revalidated by ETag.
    EXPECT_EQ(download(json({{"path", metadata["id"]}}).dump(), token)->body, "picture bytes");
    // The same JSON argument rides percent-encoded in the arg query parameter of a GET.
    auto viaGet = client().Get("/2/files/download?arg=%7B%22path%22%3A%22%2Fmods%2Fcontent.json%22%7D",
                               {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(viaGet->body, "hello");
    auto etag = viaGet->get_header_value("ETag");
    // The ETag from the GET also revalidates a POST for the same file, even with the argument
    // spelled without spaces, and yields 304.
    auto revalidated =
        client().Post("/2/files/download", httplib::Headers{{"Authorization", "Bearer " + token},
                                                            {"Dropbox-API-Arg", R"({"path":"/mods/content.json"})"},
                                                            {"If-None-Match", etag}});
    EXPECT_EQ(revalidated->status, 304);
}

TEST_F(CatalogServerTest, PostWithoutContentLengthIsAnsweredAtOnce) {
    // What `curl -X POST` sends for a download: no body and no Content-Length.
    auto request = "POST /2/files/download HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + accessToken() +
                   "\r\nDropbox-API-Arg: {\"path\": \"/mods/content.json\"}\r\nConnection: close\r\n\r\n";
    // A raw socket is used because httplib would add Content-Length. Connection: close lets
    // receiveAll end when the server hangs up.
    RawConnection connection(server_->port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send(request));
    auto reply = connection.receiveAll();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    // The body is the last five bytes of the reply: Content.json holds "hello".
    EXPECT_EQ(reply.substr(reply.size() - 5), "hello");
}

TEST_F(CatalogServerTest, BadInputIsPlainText400) {
    auto token = accessToken();
    // The cases are not JSON, raw non-ASCII bytes in a header, a path of the wrong type, a
    // relative path, an unknown member, and a missing path.
    const std::vector<std::string> arguments = {
        "not json",
        "{\"path\": \"/mods/\xC3\xBCn\"}",  // raw UTF-8: not header-safe
        R"({"path": 5})",
        R"({"path": "mods/content.json"})",
        R"({"path": "/mods/content.json", "extra": 1})",
        R"({})",
    };
    for (const auto& argument : arguments) {
        SCOPED_TRACE(argument);
        auto res = download(argument, token);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        // Every rejection starts with the same plain-text prefix naming the API function.
        EXPECT_EQ(res->body.rfind("Error in call to API function \"files/download\": ", 0), 0u) << res->body;
    }
    // Download refuses a form-encoded content type even with a valid argument, and
    // get_temporary_link refuses text/plain.
    auto formEncoded = client().Post(
        "/2/files/download",
        httplib::Headers{{"Authorization", "Bearer " + token}, {"Dropbox-API-Arg", R"({"path":"/mods/content.json"})"}},
        std::string(), "application/x-www-form-urlencoded");
    EXPECT_EQ(formEncoded->status, 400);
    auto wrongType = client().Post("/2/files/get_temporary_link", {{"Authorization", "Bearer " + token}},
                                   R"({"path":"/mods/content.json"})", "text/plain");
    EXPECT_EQ(wrongType->status, 400);
}

TEST_F(CatalogServerTest, LookupErrorsNeverLeaveTheRoot) {
    auto token = accessToken();
    // escape.txt is SetUp's symlink to a file outside the root and must read as not_found. Paths
    // with .., empty segments or a trailing slash are malformed_path. A folder is not_file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/mods/missing.png", "not_found"},
        {"/nowhere/content.json", "not_found"},
        {"/mods/Content.json/inner", "not_found"},
        {"/mods/escape.txt", "not_found"},  // symlink to a file outside the root
        {"/mods/../secret.txt", "malformed_path"},
        {"/../secret.txt", "malformed_path"},
        {"/mods//content.json", "malformed_path"},
        {"/mods/content.json/", "malformed_path"},
        {"/mods", "not_file"},
        {"id:doesNotExist", "not_found"},
    };
    for (const auto& [path, tag] : cases) {
        SCOPED_TRACE(path);
        // Route 0 is download and route 1 is get_temporary_link; both must give 409 and the same
        // nested path error.
        for (int route = 0; route < 2; ++route) {
            auto argument = json({{"path", path}}).dump();
            auto res = route == 0 ? download(argument, token) : temporaryLink(argument, token);
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 409);
            auto reply = json::parse(res->body);
            EXPECT_EQ(reply["error_summary"].get<std::string>().rfind("path/" + tag + "/", 0), 0u) << res->body;
            EXPECT_EQ(reply["error"][".tag"], "path");
            EXPECT_EQ(reply["error"]["path"][".tag"], tag);
        }
    }
}

TEST_F(CatalogServerTest, TemporaryLinksServeUntilTheyExpire) {
    auto token = accessToken();
    // The request spells the name in upper case, while path_display returns the name as stored.
    auto res = temporaryLink(R"({"path": "/mods/CONTENT.json"})", token);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    auto reply = json::parse(res->body);
    EXPECT_EQ(reply["metadata"]["path_display"], "/mods/Content.json");
    EXPECT_EQ(reply["metadata"]["content_hash"], "9595c9df90075148eb06860365df33584b75bff782a510c6cd4883a419833d50");
    auto link = reply["link"].get<std::string>();
    auto prefix = server_->baseUrl() + "/temp/";
    ASSERT_EQ(link.rfind(prefix, 0), 0u) << link;
    // The route is the link minus the base URL, so the test client can fetch it at its own
    // address.
    auto route = link.substr(server_->baseUrl().size());

    auto fetched = client().Get(route);  // no Authorization: the link itself is the credential
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(fetched->body, "hello");
    // Range bytes=1-3 is inclusive, so it takes bytes 1 to 3 of "hello", which are "ell".
    EXPECT_EQ(client().Get(route, {{"Range", "bytes=1-3"}})->body, "ell");

    // The 600-second link lifetime means 599 seconds in it still serves, and at 600 it answers
    // 410. An unknown link answers 404.
    server_->advanceClock(599);
    EXPECT_EQ(client().Get(route)->status, 200);
    server_->advanceClock(1);
    EXPECT_EQ(client().Get(route)->status, 410);
    EXPECT_EQ(client().Get("/temp/NoSuchLink")->status, 404);

    // Neither tokens nor link secrets reach the request log.
    auto lines = log();
    // substr(3) drops the "sl." prefix of the token and substr(6) drops "/temp/" from the route,
    // so these checks look for the secret parts alone.
    EXPECT_EQ(lines.find(token.substr(3)), std::string::npos);
    EXPECT_EQ(lines.find(route.substr(6)), std::string::npos);
    // A link is logged as its first four characters plus an ellipsis and the stored path. The link
    // request is logged with the path as the client spelled it.
    EXPECT_NE(lines.find("GET /temp/" + route.substr(6, 4) + "… /mods/Content.json -> 200"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("POST /2/files/get_temporary_link /mods/CONTENT.json -> 200"), std::string::npos) << lines;
}

TEST_F(CatalogServerTest, TemporaryLinksNameTheConfiguredAddressNeverTheHostHeader) {
    // With publicBaseUrl set, links must use it; server_, which has none, must use its own
    // baseUrl.
    auto publicSettings = settings_;
    publicSettings.publicBaseUrl = "https://catalog.example:8443";
    auto published = makeServer(publicSettings);
    ASSERT_TRUE(published);
    struct Case {
        const CatalogServer* server;
        std::string expectedBase;
    };
    const std::vector<Case> cases = {{server_.get(), server_->baseUrl()},
                                     {published.get(), "https://catalog.example:8443"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expectedBase);
        httplib::Client other("127.0.0.1", test.server->port());
        auto token = json::parse(other
                                     .Post("/oauth2/token",
                                           "grant_type=refresh_token&refresh_token=" + std::string(refreshToken) +
                                               "&client_id=" + appKey + "&client_secret=" + appSecret,
                                           "application/x-www-form-urlencoded")
                                     ->body)["access_token"]
                         .get<std::string>();
        // A foreign host name and a wrong port in Host must both leave the link base unchanged.
        for (const char* host : {"attacker.example", "127.0.0.1:1"}) {
            auto res = other.Post("/2/files/get_temporary_link", {{"Authorization", "Bearer " + token}, {"Host", host}},
                                  R"({"path": "/mods/content.json"})", "application/json");
            ASSERT_TRUE(res);
            ASSERT_EQ(res->status, 200);
            auto link = json::parse(res->body)["link"].get<std::string>();
            EXPECT_EQ(link.rfind(test.expectedBase + "/temp/", 0), 0u) << link;
        }
    }
    std::string error;
    // Rejected publicBaseUrl values are a non-http scheme, a missing host, a trailing path and a
    // missing scheme.
    for (const char* url : {"ftp://catalog.example", "http://", "http://catalog.example/path", "catalog.example"}) {
        EXPECT_FALSE(catalogserver::parseSettings(
            json({{"appKey", "k"}, {"appSecret", "s"}, {"publicBaseUrl", url}}).dump(), &error))
            << url;
    }
}

TEST_F(CatalogServerTest, FaultSwitchesFailRequestsUntilTurnedOff) {
    auto token = accessToken();
    const std::string argument = R"({"path": "/mods/content.json"})";

    FaultSwitches faults;
    // With failEveryNth 3, the third and sixth of six downloads get 500.
    faults.failEveryNth = 3;
    server_->setFaults(faults);
    std::vector<int> statuses;
    for (int i = 0; i < 6; ++i) statuses.push_back(download(argument, token)->status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 500, 200, 200, 500}));

    faults = {};
    // serverErrors answers 503 on the token route as well.
    faults.serverErrors = true;
    server_->setFaults(faults);
    EXPECT_EQ(download(argument, token)->status, 503);
    EXPECT_EQ(tokenRequest(std::string("refresh_token=") + refreshToken + "&grant_type=refresh_token")->status, 503);

    faults = {};
    faults.latencyMs = 150;
    server_->setFaults(faults);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(download(argument, token)->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));

    faults = {};
    faults.dropMidBody = true;
    server_->setFaults(faults);
    auto cut = download(argument, token);
    EXPECT_FALSE(cut);  // Content-Length promised 5 bytes; the connection closed after 2
    auto cutLink = temporaryLink(argument, token);
    // dropMidBody cuts the link reply too, so httplib reports no result.
    EXPECT_FALSE(cutLink);

    server_->setFaults({});
    // One answered download raises requestCount by exactly one.
    auto before = server_->requestCount();
    EXPECT_EQ(download(argument, token)->status, 200);
    EXPECT_EQ(server_->requestCount(), before + 1);
}

TEST_F(CatalogServerTest, RefusingConnectionsAndListeningAgainOnTheSamePort) {
    auto token = accessToken();
    const std::string argument = R"({"path": "/mods/content.json"})";
    auto port = server_->port();

    FaultSwitches faults;
    faults.refuseConnections = true;
    server_->setFaults(faults);
    // Refusing connections yields an httplib connection error, not an HTTP status.
    auto refused = download(argument, token);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), httplib::Error::Connection);

    server_->setFaults({});
    // Turning the switch off listens again on the same port.
    EXPECT_EQ(server_->port(), port);
    EXPECT_EQ(download(argument, token)->status, 200);

    // The port is this server's alone: a second server cannot share it.
    CatalogServer second(root_, settings_);
    EXPECT_FALSE(second.start("127.0.0.1", port));

    // Started while refusing: the port is chosen, nothing answers until the switch goes off.
    CatalogServer late(root_, settings_);
    // Switches set before start take effect from the first connection.
    late.setFaults(faults);
    ASSERT_TRUE(late.start());
    ASSERT_GT(late.port(), 0);
    httplib::Client lateClient("127.0.0.1", late.port());
    // The admin route also goes unanswered while connections are refused.
    EXPECT_FALSE(lateClient.Get("/__admin/faults"));
    late.setFaults({});
    auto answered = lateClient.Get("/__admin/faults");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);
}

TEST_F(CatalogServerTest, AdminRouteSetsSwitchesFromLoopback) {
    auto token = accessToken();
    const std::string argument = R"({"path": "/mods/content.json"})";

    auto set = client().Post("/__admin/faults", R"({"serverErrors": true})", "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    EXPECT_TRUE(server_->faults().serverErrors);
    EXPECT_EQ(download(argument, token)->status, 503);
    // The admin route itself is never faulted.
    EXPECT_EQ(client()
                  .Post("/__admin/faults", R"({"serverErrors": false, "expireTokens": true})", "application/json")
                  ->status,
              200);
    // expireTokens, sent in the same body, expired the token, so with serverErrors off the
    // download answers 401.
    EXPECT_EQ(download(argument, token)->status, 401);

    EXPECT_EQ(client().Post("/__admin/faults", R"({"latencyMs": "slow"})", "application/json")->status, 400);

    // Refusing is applied after the reply; refuseForMs listens again by itself.
    EXPECT_EQ(client().Post("/__admin/faults", R"({"refuseForMs": 300})", "application/json")->status, 200);
    bool sawRefusal = false;
    bool sawRecovery = false;
    // Polls up to 200 times, 10 ms apart, about two seconds in all. sawRecovery can only become
    // true after a refusal has been seen.
    for (int i = 0; i < 200 && !sawRecovery; ++i) {
        auto res = client().Get("/__admin/faults");
        sawRefusal = sawRefusal || !res;
        sawRecovery = sawRefusal && res;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(sawRefusal);
    EXPECT_TRUE(sawRecovery);
}

TEST_F(CatalogServerTest, AdminSwitchesOutOfRangeAnswer400AndChangeNothing) {
    auto token = accessToken();
    // Each body has a value out of range, a value of the wrong type, or an unknown member. The
    // last body mixes valid members with one bad one.
    const std::vector<std::string> bodies = {
        R"({"advanceClockSeconds": 2147483647})",
        R"({"advanceClockSeconds": -1})",
        R"({"advanceClockSeconds": 1.5})",
        R"({"advanceClockSeconds": "60"})",
        R"({"latencyMs": 1.9})",
        R"({"latencyMs": 4294967396})",
        R"({"latencyMs": 600001})",
        R"({"latencyMs": -1})",
        R"({"failEveryNth": 18446744073709551615})",
        R"({"refuseForMs": 1e9})",
        R"({"serverErrors": 1})",
        R"({"latency": 10})",
        // A valid member does not take effect when another one is bad.
        R"({"serverErrors": true, "expireTokens": true, "advanceClockSeconds": 20000, "latencyMs": -5})",
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        auto res = client().Post("/__admin/faults", body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_FALSE(res->body.empty());
    }
    // All switches must still hold their defaults. requestCount 1 counts only accessToken's
    // request, so admin requests are not counted.
    EXPECT_EQ(json::parse(client().Get("/__admin/faults")->body),
              json::parse(R"({"latencyMs": 0, "failEveryNth": 0, "serverErrors": false, "dropMidBody": false,
            "refuseConnections": false, "requestCount": 1})"));
    // The token still works, so neither expireTokens nor the 20000-second advance from the mixed
    // body took effect.
    EXPECT_EQ(download(R"({"path": "/mods/content.json"})", token)->status, 200);

    // The clock moves ten years ahead at most, in one step or in many.
    const std::string maxStep = std::to_string(catalogserver::ServerClock::maxOffsetSeconds);
    // After a one-second advance, a further step of maxOffsetSeconds would pass the cap and is
    // refused. advanceClock likewise returns false for INT_MAX.
    EXPECT_EQ(client().Post("/__admin/faults", R"({"advanceClockSeconds": 1})", "application/json")->status, 200);
    EXPECT_EQ(
        client().Post("/__admin/faults", R"({"advanceClockSeconds": )" + maxStep + "}", "application/json")->status,
        400);
    EXPECT_FALSE(server_->advanceClock(std::numeric_limits<int>::max()));
    // The 14399 seconds plus the earlier 1 reach the 14400-second token lifetime. 600000 ms is
    // accepted as the highest latency, since 600001 was refused.
    EXPECT_EQ(client()
                  .Post("/__admin/faults", R"({"advanceClockSeconds": 14399, "latencyMs": 600000})", "application/json")
                  ->status,
              200);
    EXPECT_EQ(server_->faults().latencyMs, 600000);
    // Latency goes back to 0 so the next download is not held for ten minutes.
    EXPECT_EQ(client().Post("/__admin/faults", R"({"latencyMs": 0})", "application/json")->status, 200);
    EXPECT_EQ(download(R"({"path": "/mods/content.json"})", token)->status, 401) << "the token expired with the clock";
}

TEST(CatalogServerSettings, ReadsTheDemoSettings) {
    std::string error;
    // Loads the shipped demo settings from the resource directory.
    auto settings =
        catalogserver::loadSettings(platform::resourceDirectory() / "demo" / "server-settings.json", &error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->appKey.size(), 15u);
    EXPECT_EQ(settings->authorizationCodes.size(), 1u);
    EXPECT_EQ(settings->accessTokenLifetimeSeconds, 14400);

    // A missing appSecret fails, and so does refreshTokens given as a string, with an error naming
    // the member.
    EXPECT_FALSE(catalogserver::parseSettings(R"({"appKey": "k"})", &error));
    EXPECT_FALSE(catalogserver::parseSettings(R"({"appKey": "k", "appSecret": "s", "refreshTokens": "x"})", &error));
    EXPECT_NE(error.find("refreshTokens"), std::string::npos);
}

}  // namespace
}  // namespace catalogtest
