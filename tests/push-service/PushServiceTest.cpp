// The push and attribution service on 127.0.0.1, driven by plain HTTP clients and streams.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/TemporaryFolder.h"
#include "tools/push-service/PushService.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pushservice::PushService;
using pushservice::PushSettings;

// Publisher secret set in the fixture's settings and sent as the bearer token by send and
// listEvents; the command test also writes it to a settings file.
constexpr const char* secret = "test-publisher-secret-0123456789";
// Upper bound for each wait on a stream. A wait returns as soon as its condition holds, so this
// only limits how long a failing test hangs.
constexpr auto patience = std::chrono::seconds(20);

// One device's event stream, read on its own thread; every "push" event's data is kept.
class StreamReader {
public:
    // The reading thread starts here. thread_ is declared last among the members, so mutex_,
    // changed_ and the flags are already constructed when read runs.
    StreamReader(int port, const std::string& token) : thread_([this, port, token] { read(port, token); }) {}
    // Destruction closes and joins, so a reader that goes out of scope ends its connection before
    // the test goes on.
    ~StreamReader() { close(); }

    // Waits for the service to open the stream; false when it refused it.
    bool waitConnected() {
        std::unique_lock lock(mutex_);
        // Also wakes on ended_, so a stream whose request ends without the connected line returns
        // false at once instead of after patience.
        changed_.wait_for(lock, patience, [this] { return connected_ || ended_; });
        return connected_;
    }
    // The first `count` pushes (fewer when they do not come in time).
    std::vector<json> waitPushes(size_t count) {
        std::unique_lock lock(mutex_);
        // Returns a copy of every push received so far, which may be more than count: after three
        // pushes, waitPushes(2) returns all three. ended_ stops the wait early once the connection
        // is gone.
        changed_.wait_for(lock, patience, [&] { return pushes_.size() >= count || ended_; });
        return pushes_;
    }
    // Closes the connection from this side (at the next line the service writes) and joins.
    void close() {
        // The flag is read only when the content callback runs. join then waits until read has
        // stored status_ and ended_.
        closing_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int status() const { return status_; }

private:
    void read(int port, const std::string& token) {
        httplib::Client client("127.0.0.1", port);
        // The 30 s read timeout is longer than patience, so a silent stream makes the waits give
        // up first.
        client.set_read_timeout(30);
        // Holds bytes received but not yet ended by a blank line, because a chunk can split an
        // event anywhere.
        std::string pending;
        auto result =
            client.Get("/v1/stream", {{"Authorization", "Bearer " + token}}, [&](const char* data, size_t length) {
                pending.append(data, length);
                // Each complete event ends in a blank line. For the chunks "a\n\nb" and then
                // "\n\n", the first call takes "a" and keeps "b", and the second call takes "b".
                for (auto end = pending.find("\n\n"); end != std::string::npos; end = pending.find("\n\n")) {
                    take(pending.substr(0, end));
                    pending.erase(0, end + 2);
                }
                // Returning false from the content receiver makes httplib cancel the request,
                // which is how close ends the stream.
                return !closing_;
            });
        std::lock_guard lock(mutex_);
        // status_ stays 0 when the request got no reply, for example when it was cancelled or
        // could not connect.
        status_ = result ? result->status : 0;
        // Setting ended_ under the lock and notifying releases any waiter, whether the stream was
        // refused, dropped or closed.
        ended_ = true;
        changed_.notify_all();
    }

    void take(const std::string& event) {
        std::lock_guard lock(mutex_);
        // A ": connected" comment line marks the stream as opened; it carries no push.
        if (event.find(": connected") != std::string::npos) connected_ = true;
        auto data = event.find("data: ");
        // Only events named push that have a data line count. The data is taken from after "data:
        // " (6 characters) to the end of the event, so a push must arrive as one JSON data line.
        if (event.find("event: push") != std::string::npos && data != std::string::npos)
            pushes_.push_back(json::parse(event.substr(data + 6)));
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<json> pushes_;
    bool connected_ = false;
    bool ended_ = false;
    int status_ = 0;
    std::atomic<bool> closing_{false};
    std::thread thread_;
};

// Builds a payload with the given title, subtitle "S", body "B" and badge 1. Tests tell pushes
// apart by title through titleOf.
json alert(const std::string& title) {
    return {{"aps", {{"alert", {{"title", title}, {"subtitle", "S"}, {"body", "B"}}}, {"badge", 1}}}};
}

std::string titleOf(const json& payload) { return payload["aps"]["alert"]["title"].get<std::string>(); }

class PushServiceTest : public ::testing::Test {
protected:
    // The service state lives in a subfolder of the temporary folder, so restart reopens the same
    // state and the folder is removed after the test.
    void SetUp() override {
        state_ = folder_ / "state";
        settings_.publisherSecret = secret;
        // The queue test relies on a limit of 3 and a lifetime of 600 s: five pushes leave only
        // the last three, and moving now_ ahead by 600 expires a queued push.
        settings_.maxQueuedPerDevice = 3;
        settings_.queuedLifetimeSeconds = 600;
        settings_.keepAliveSeconds = 1;
        start();
    }

    void TearDown() override { service_.reset(); }

    void start() {
        // The service is given now_ as its clock, so tests move time by changing now_ rather than
        // by sleeping.
        service_ = std::make_unique<PushService>(state_, settings_, [this] { return now_.load(); });
        std::string error;
        // Port 0 lets the system pick a free port, which is read back through port(). A failed
        // assertion returns only from start, but it marks the test failed with the service's error
        // text.
        ASSERT_TRUE(service_->start("127.0.0.1", 0, &error)) << error;
    }

    void restart() {
        // The old service is destroyed first, so it has stopped before the new one opens the same
        // state_.
        service_.reset();
        start();
    }

    httplib::Client client() const {
        // A fresh client for each call, aimed at the current port, because port 0 gives a new port
        // after every restart.
        httplib::Client client("127.0.0.1", service_->port());
        client.set_read_timeout(10);
        return client;
    }

    std::string registerDevice(const std::string& app) {
        auto result = client().Post("/v1/devices", json{{"app", app}, {"name", "Velmora"}}.dump(), "application/json");
        EXPECT_TRUE(result && result->status == 201);
        // Returns the new device's token, or an empty string when registration failed; the EXPECT
        // above records the failure without stopping the test.
        return result ? json::parse(result->body).value("deviceToken", "") : "";
    }

    // Sends through the publisher endpoint; the reply's JSON (empty when it failed).
    json send(const std::string& app, const std::string& device, const json& payload) {
        json body{{"app", app}, {"payload", payload}};
        // Without a device the push goes to every device registered for the app, as the broadcast
        // in the first test shows (devices 2).
        if (!device.empty()) body["device"] = device;
        auto http = client();
        http.set_bearer_token_auth(secret);
        auto result = http.Post("/v1/pushes", body.dump(), "application/json");
        EXPECT_TRUE(result && result->status == 200) << (result ? result->body : "no reply");
        // Returning null JSON on failure makes any later comparison with an expected reply fail as
        // well.
        return result && result->status == 200 ? json::parse(result->body) : json();
    }

    json listEvents(const std::string& appToken) {
        auto http = client();
        http.set_bearer_token_auth(secret);
        // The app token goes in the query string. The publisher secret is also needed: without it
        // the service answers 401.
        auto result = http.Get("/v1/attribution/events", httplib::Params{{"appToken", appToken}}, httplib::Headers{});
        EXPECT_TRUE(result && result->status == 200);
        return result ? json::parse(result->body) : json();
    }

    // The title of the first push the device gets on a new connection: a marker sent last
    // shows that nothing else was waiting for it.
    std::string firstTitleOnConnect(const std::string& app, const std::string& device) {
        // Queued pushes arrive in the order they were sent, so the marker comes first only when
        // nothing older was still waiting for the device.
        send(app, device, alert("marker"));
        StreamReader reader(service_->port(), device);
        auto pushes = reader.waitPushes(1);
        // Returns an empty string when no push came within patience.
        return pushes.empty() ? "" : titleOf(pushes.front());
    }

    testsupport::TemporaryFolder folder_{"push-service"};
    fs::path state_;
    PushSettings settings_;
    // Start time of the injected clock. Attribution events carry it as their time: 1'700'000'000,
    // or 1'700'000'030 after the events test adds 30.
    std::atomic<int64_t> now_{1'700'000'000};
    std::unique_ptr<PushService> service_;
};

TEST_F(PushServiceTest, PushReachesOnlyTheDevicesItIsSentTo) {
    auto first = registerDevice("velmora");
    auto second = registerDevice("velmora");
    auto other = registerDevice("another-app");
    // Device tokens are 64 characters long; the bad-request cases build unregistered tokens of the
    // same length.
    ASSERT_EQ(first.size(), 64u);
    EXPECT_NE(first, second);

    StreamReader firstStream(service_->port(), first);
    StreamReader secondStream(service_->port(), second);
    StreamReader otherStream(service_->port(), other);
    ASSERT_TRUE(firstStream.waitConnected());
    ASSERT_TRUE(secondStream.waitConnected());
    ASSERT_TRUE(otherStream.waitConnected());

    json custom = alert("Lap record");
    custom["aps"]["mutable-content"] = 1;
    custom["aps"]["sound"] = "default";
    custom["trackId"] = "spa-2026";
    // The reply counts the devices addressed and how many of them had an open stream.
    EXPECT_EQ(send("velmora", first, custom), (json{{"devices", 1}, {"connected", 1}}));
    // An empty device sends to both velmora devices but not to the other app's device.
    EXPECT_EQ(send("velmora", "", alert("to all")), (json{{"devices", 2}, {"connected", 2}}));
    send("another-app", other, alert("other app"));

    auto firstGot = firstStream.waitPushes(2);
    ASSERT_EQ(firstGot.size(), 2u);
    // The custom payload arrives unchanged, including the trackId key outside aps.
    EXPECT_EQ(firstGot[0], custom);
    EXPECT_EQ(titleOf(firstGot[1]), "to all");
    auto secondGot = secondStream.waitPushes(1);
    ASSERT_EQ(secondGot.size(), 1u);
    EXPECT_EQ(titleOf(secondGot[0]), "to all");
    auto otherGot = otherStream.waitPushes(1);
    ASSERT_EQ(otherGot.size(), 1u);
    EXPECT_EQ(titleOf(otherGot[0]), "other app");

    // Each stream got exactly what was sent to it: the next push on each is a fresh marker.
    send("velmora", first, alert("end"));
    send("velmora", second, alert("end"));
    // first already had two pushes, so "end" makes three. second had one, so its "end" is its
    // second push.
    EXPECT_EQ(firstStream.waitPushes(3).size(), 3u);
    EXPECT_EQ(titleOf(secondStream.waitPushes(2).back()), "end");
    EXPECT_EQ(secondStream.waitPushes(2).size(), 2u);
}

TEST_F(PushServiceTest, PushForAnAbsentDeviceIsDeliveredOnceWhenItConnects) {
    auto device = registerDevice("velmora");
    // connected 0 means the device has no stream yet, so the push is queued for it.
    EXPECT_EQ(send("velmora", device, alert("while away")), (json{{"devices", 1}, {"connected", 0}}));
    {
        StreamReader stream(service_->port(), device);
        auto pushes = stream.waitPushes(1);
        ASSERT_EQ(pushes.size(), 1u);
        EXPECT_EQ(titleOf(pushes[0]), "while away");
    }
    // The stream above is gone (the service may not have noticed yet): a push sent now waits
    // for the next connection, and the one already delivered does not come again.
    send("velmora", device, alert("after leaving"));
    StreamReader again(service_->port(), device);
    auto pushes = again.waitPushes(1);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(titleOf(pushes[0]), "after leaving");
    // Closed before firstTitleOnConnect, so the helper's new connection is the device's only one.
    again.close();
    EXPECT_EQ(firstTitleOnConnect("velmora", device), "marker");
}

TEST_F(PushServiceTest, RestartKeepsRegistrationsAndQueuedPushes) {
    auto device = registerDevice("velmora");
    send("velmora", device, alert("before restart"));
    // The registration and the queued push survive because the new service opens the same state_
    // folder.
    restart();
    StreamReader stream(service_->port(), device);
    auto pushes = stream.waitPushes(1);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(titleOf(pushes[0]), "before restart");
}

TEST_F(PushServiceTest, QueueKeepsTheNewestPushesAndDropsExpiredOnes) {
    auto device = registerDevice("velmora");
    // Five pushes against a queue limit of three.
    for (auto title : {"1", "2", "3", "4", "5"}) send("velmora", device, alert(title));
    {
        StreamReader stream(service_->port(), device);
        auto pushes = stream.waitPushes(3);
        ASSERT_EQ(pushes.size(), 3u);
        // The oldest two, "1" and "2", were dropped; the queue delivers "3", "4" and "5" in order.
        EXPECT_EQ(titleOf(pushes[0]), "3");
        EXPECT_EQ(titleOf(pushes[2]), "5");
    }
    send("velmora", device, alert("stale"));
    // "stale" was queued at 1'700'000'000 and the clock is now 1'700'000'600. At exactly 600 s old
    // it is already dropped, while the marker sent after the move is fresh.
    now_ += settings_.queuedLifetimeSeconds;
    EXPECT_EQ(firstTitleOnConnect("velmora", device), "marker");
}

TEST_F(PushServiceTest, BadRequestsAnswerWithStatusAndJsonReason) {
    auto device = registerDevice("velmora");
    auto otherAppDevice = registerDevice("another-app");
    // Wraps a payload in a velmora send body for the payload-checking cases.
    auto withPayload = [&](json payload) { return json{{"app", "velmora"}, {"payload", payload}}.dump(); };
    struct Case {
        const char* name;
        const char* method;
        std::string path;
        std::string authorization;
        std::string body;
        int status;
    };
    // The publisher secret as a header value, for cases that pass authorization and fail on
    // content.
    const std::string publisher = std::string("Bearer ") + secret;
    // Each case gives a method, a path, an Authorization header (none when empty), a body and the
    // expected status. The tokens of 64 'a' or 'b' have the length of real tokens but were never
    // registered. A velmora device token is refused where the publisher secret is needed.
    const Case cases[] = {
        {"body not JSON", "POST", "/v1/devices", "", "app=velmora", 400},
        {"empty app code", "POST", "/v1/devices", "", R"({"app":"","name":"n"})", 400},
        {"no name", "POST", "/v1/devices", "", R"({"app":"velmora"})", 400},
        {"control character", "POST", "/v1/devices", "", R"({"app":"a\nb","name":"n"})", 400},
        {"stream without token", "GET", "/v1/stream", "", "", 401},
        {"stream with unknown token", "GET", "/v1/stream", "Bearer " + std::string(64, 'a'), "", 401},
        {"stream with the publisher secret", "GET", "/v1/stream", publisher, "", 401},
        {"send without secret", "POST", "/v1/pushes", "", withPayload(alert("t")), 401},
        {"send with a device token", "POST", "/v1/pushes", "Bearer " + device, withPayload(alert("t")), 401},
        {"no payload", "POST", "/v1/pushes", publisher, R"({"app":"velmora"})", 400},
        {"no aps", "POST", "/v1/pushes", publisher, withPayload({{"title", "t"}}), 400},
        {"alert a number", "POST", "/v1/pushes", publisher, withPayload({{"aps", {{"alert", 3}}}}), 400},
        {"title a number", "POST", "/v1/pushes", publisher, withPayload({{"aps", {{"alert", {{"title", 3}}}}}}), 400},
        {"negative badge", "POST", "/v1/pushes", publisher, withPayload({{"aps", {{"badge", -1}}}}), 400},
        {"mutable-content 2", "POST", "/v1/pushes", publisher,
         withPayload({{"aps", {{"alert", "a"}, {"mutable-content", 2}}}}), 400},
        {"nothing to show", "POST", "/v1/pushes", publisher, withPayload({{"aps", json::object()}}), 400},
        {"payload too large", "POST", "/v1/pushes", publisher,
         withPayload({{"aps", {{"alert", std::string(5000, 'x')}}}}), 413},
        {"unknown device", "POST", "/v1/pushes", publisher,
         json{{"app", "velmora"}, {"device", std::string(64, 'b')}, {"payload", alert("t")}}.dump(), 404},
        {"device of another app", "POST", "/v1/pushes", publisher,
         json{{"app", "velmora"}, {"device", otherAppDevice}, {"payload", alert("t")}}.dump(), 404},
        {"request body too large", "POST", "/v1/devices", "", std::string(70 * 1024, ' '), 413},
        {"unknown kind", "POST", "/v1/attribution/events", "", R"({"appToken":"t","kind":"purchase"})", 400},
        {"conversion without value", "POST", "/v1/attribution/events", "", R"({"appToken":"t","kind":"conversion"})",
         400},
        {"conversion value 64", "POST", "/v1/attribution/events", "",
         R"({"appToken":"t","kind":"conversion","value":64})", 400},
        {"install with value", "POST", "/v1/attribution/events", "", R"({"appToken":"t","kind":"install","value":1})",
         400},
        {"list without secret", "GET", "/v1/attribution/events?appToken=t", "", "", 401},
        {"list without app token", "GET", "/v1/attribution/events", publisher, "", 400},
        {"unknown endpoint", "GET", "/v1/nothing", "", "", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers;
        if (!c.authorization.empty()) headers.emplace("Authorization", c.authorization);
        auto http = client();
        // The table holds only GET and POST; any other method text would be sent as POST.
        auto result = std::string(c.method) == "GET" ? http.Get(c.path.c_str(), headers)
                                                     : http.Post(c.path.c_str(), headers, c.body, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
        // With exceptions off, a body that is not JSON parses to a discarded value, which fails
        // is_object instead of throwing.
        auto reply = json::parse(result->body, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << result->body;
        // Every refusal must carry a non-empty error and a non-empty reason.
        EXPECT_TRUE(reply.value("error", "").size() > 0 && reply.value("reason", "").size() > 0) << result->body;
    }
    // None of the refused sends reached the device.
    EXPECT_EQ(firstTitleOnConnect("velmora", device), "marker");
}

TEST_F(PushServiceTest, AttributionEventsAreListedPerAppTokenAndSurviveRestart) {
    // ASSERT_TRUE inside the lambda returns only from the lambda. Each recording must be answered
    // with 201.
    auto record = [&](const json& event) {
        auto result = client().Post("/v1/attribution/events", event.dump(), "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 201) << result->body;
    };
    record({{"appToken", "app-token-1"}, {"kind", "install"}});
    // Events recorded after this line carry a time 30 s later.
    now_ += 30;
    record({{"appToken", "app-token-1"}, {"kind", "session"}});
    record({{"appToken", "app-token-2"}, {"kind", "install"}});
    record({{"appToken", "app-token-1"}, {"kind", "conversion"}, {"value", 12}});

    auto listed = listEvents("app-token-1");
    // Three of the four events belong to app-token-1, listed in the order they were recorded.
    ASSERT_EQ(listed["events"].size(), 3u);
    EXPECT_EQ(listed["appToken"], "app-token-1");
    const auto& events = listed["events"];
    EXPECT_EQ(events[0]["kind"], "install");
    EXPECT_EQ(events[0]["time"], 1'700'000'000);
    // Only conversions carry a value; an install has none.
    EXPECT_FALSE(events[0].contains("value"));
    EXPECT_EQ(events[1]["kind"], "session");
    EXPECT_EQ(events[1]["time"], 1'700'000'030);
    EXPECT_EQ(events[2]["kind"], "conversion");
    EXPECT_EQ(events[2]["value"], 12);
    // An unknown app token lists an empty array, not an error.
    EXPECT_EQ(listEvents("unknown-token")["events"], json::array());

    restart();
    // After the restart the listing is identical, including times and values.
    EXPECT_EQ(listEvents("app-token-1"), listed);
    EXPECT_EQ(listEvents("app-token-2")["events"].size(), 1u);
}

TEST_F(PushServiceTest, SendCommandDeliversAMutablePush) {
    auto device = registerDevice("velmora");
    auto settingsFile = state_ / "settings.json";
    // The command reads its secret from a settings file, placed in state_ so it is removed with
    // the temporary folder.
    std::ofstream(settingsFile) << json{{"publisherSecret", secret}}.dump();
    StreamReader stream(service_->port(), device);
    ASSERT_TRUE(stream.waitConnected());

    // Paths are single-quoted for the shell, output is discarded, and only the exit status is
    // checked.
    std::string command = std::string(VELMORA_BINARY_DIR) +
                          "/tools/push-service/velmora-push-service send --settings '" + settingsFile.string() +
                          "' --port " + std::to_string(service_->port()) + " --app velmora --device " + device +
                          " --title 'Lap record' --body 'Spa in 2:01' --mutable >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto pushes = stream.waitPushes(1);
    ASSERT_EQ(pushes.size(), 1u);
    // The command's payload holds only title, body and mutable-content 1, with no subtitle or
    // badge.
    EXPECT_EQ(pushes[0],
              (json{{"aps", {{"alert", {{"title", "Lap record"}, {"body", "Spa in 2:01"}}}, {"mutable-content", 1}}}}));

    // A wrong secret is refused, and the command says so by its exit status.
    std::ofstream(settingsFile) << json{{"publisherSecret", "another-secret-of-some-length"}}.dump();
    EXPECT_NE(std::system(command.c_str()), 0);
}

TEST(PushSettingsTest, RefusesSettingsWithoutASoundSecretOrWithBadBounds) {
    // The bad inputs are: not an object, no secret, a secret that is too short, a zero queue size,
    // a lifetime given as a string, and a negative keep-alive.
    const char* bad[] = {
        "[]",
        R"({})",
        R"({"publisherSecret":"short"})",
        R"({"publisherSecret":"long-enough-secret-123","maxQueuedPerDevice":0})",
        R"({"publisherSecret":"long-enough-secret-123","queuedLifetimeSeconds":"1"})",
        R"({"publisherSecret":"long-enough-secret-123","keepAliveSeconds":-1})",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(pushservice::parsePushSettings(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // Fields left out are accepted, and a given field is read as written.
    auto settings =
        pushservice::parsePushSettings(R"({"publisherSecret":"long-enough-secret-123","maxQueuedPerDevice":7})");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->maxQueuedPerDevice, 7);
}

}  // namespace
