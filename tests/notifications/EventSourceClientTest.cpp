// The event-stream parser on the format's corner cases, and the client's reconnection with the
// last event id and back-off against a server of the test's own.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/notifications/EventSourceClient.h"

using namespace platform;

namespace {

// Feeds the pieces to a fresh parser in order and renders each dispatched event as [id|type|data];
// an empty result means nothing was dispatched.
std::string parse(const std::vector<std::string>& pieces) {
    std::string out;
    ServerSentEventParser parser(
        [&](const ServerSentEvent& e) { out += "[" + e.id + "|" + e.type + "|" + e.data + "]"; });
    for (const auto& piece : pieces) parser.feed(piece);
    return out;
}

TEST(ServerSentEventParser, ReadsTheFormat) {
    struct Case {
        std::vector<std::string> pieces;
        std::string events;
    } cases[] = {
        {{"data: a\n\n"}, "[|message|a]"},
        {{"id: 7\nevent: push\ndata: {\"x\":1}\n\n"}, "[7|push|{\"x\":1}]"},
        {{"data: one\ndata: two\n\n"}, "[|message|one\ntwo]"},
        {{"da", "ta: spl", "it\r", "\n\r\n"}, "[|message|split]"},  // CR LF across pieces
        {{"data: cr\r\r"}, "[|message|cr]"},
        {{": keep-alive\n\n", "retry: 1000\n\n"}, ""},  // comments and retry dispatch nothing
        {{"\xEF\xBB\xBF"
          "data: bom\n\n"},
         "[|message|bom]"},
        {{"data:no space\n\n"}, "[|message|no space]"},
        {{"data: unfinished"}, ""},
        {{"id: 3\ndata: a\n\n", "data: b\n\n"}, "[3|message|a][3|message|b]"},  // the id stays
        {{"event: push\n\n", "data: c\n\n"}, "[|message|c]"},                   // a type without data is dropped
    };
    // An event with no type comes out as message, data lines are joined by a newline, and a line
    // end split across pieces still counts once. The first piece labels a failing case.
    for (const auto& c : cases) EXPECT_EQ(parse(c.pieces), c.events) << c.pieces[0];
}

TEST(ServerSentEventParser, KeepsTheRetryTime) {
    ServerSentEventParser parser([](const ServerSentEvent&) {});
    // The value x is not a number and leaves the earlier 250 in place.
    parser.feed("retry: 250\n\nretry: x\n\n");
    EXPECT_EQ(parser.retryMilliseconds(), 250);
}

// The server ends each stream after one event; the client comes back with the last id, and
// stops for good when the server refuses it.
TEST(EventSourceClient, ReconnectsWithTheLastEventIdUntilRefused) {
    httplib::Server server;
    std::mutex mutex;
    std::vector<std::string> lastIds;  // GUARDED_BY(mutex)
    server.Get("/stream", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        lastIds.push_back(req.get_header_value("Last-Event-ID"));
        // The third connection is refused with 401. The first two each send one event whose id is
        // the connection count, which the client should send back as Last-Event-ID on its next
        // request.
        if (lastIds.size() == 3) {
            res.status = 401;
            res.set_content("{\"error\":\"unauthorized\"}", "application/json");
            return;
        }
        std::string id = std::to_string(lastIds.size());
        // retry: 20 keeps the wait between reconnects short in this test.
        res.set_content("retry: 20\nid: " + id + "\nevent: push\ndata: n" + id + "\n\n", "text/event-stream");
    });
    // Binding first gives the test the port before the server thread starts listening; the loop
    // below waits until it is running.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::atomic<int> opens{0};
    std::mutex eventsMutex;
    std::vector<std::string> events;  // GUARDED_BY(eventsMutex)
    std::atomic<int> refusedWith{0};
    std::atomic<bool> stopped{false};
    EventSourceClient client({"http://127.0.0.1:" + std::to_string(port) + "/stream",
                              {"Authorization: Bearer t"},
                              seconds(0.01),
                              seconds(0.05)},
                             {[&] { ++opens; },
                              [&](const ServerSentEvent& e) {
                                  std::lock_guard lock(eventsMutex);
                                  events.push_back(e.id + ":" + e.data);
                              },
                              [&](int status, const std::string&) {
                                  // Only a 401 stops the client for good; the handler returns true
                                  // for any other status, which lets it keep retrying.
                                  if (status != 401) return true;
                                  refusedWith = status;
                                  stopped = true;
                                  return false;
                              }});
    client.start();
    // Polls for up to 5 seconds (500 × 10 ms) until the refusal arrives.
    for (int i = 0; i < 500 && !stopped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    client.stop();
    // listen_after_bind returns only after server.stop(), so serving is joined after it.
    server.stop();
    serving.join();

    EXPECT_TRUE(stopped);
    EXPECT_EQ(refusedWith, 401);
    // Only the two streams that answered count as opens; the refused third does not.
    EXPECT_EQ(opens, 2);
    std::lock_guard lock(mutex);
    // The first request carries no Last-Event-ID header, so get_header_value gives an empty string
    // for it.
    EXPECT_EQ(lastIds, (std::vector<std::string>{"", "1", "2"}));
    std::lock_guard eventsLock(eventsMutex);
    EXPECT_EQ(events, (std::vector<std::string>{"1:n1", "2:n2"}));
}

TEST(EventSourceClient, RefusesPlainHttpToOtherMachines) {
    std::atomic<bool> failed{false};
    std::string why;
    std::mutex mutex;
    // The reserved .invalid domain keeps the test from depending on any reachable machine; the
    // reason given to the failure callback has to name the https rule.
    EventSourceClient client({"http://catalog.example.invalid/stream", {}, seconds(0.01), seconds(0.01)},
                             {{}, {}, [&](int, const std::string& reason) {
                                  std::lock_guard lock(mutex);
                                  why = reason;
                                  failed = true;
                                  return false;
                              }});
    client.start();
    // Waits up to one second (200 × 5 ms) for the failure.
    for (int i = 0; i < 200 && !failed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    client.stop();
    std::lock_guard lock(mutex);
    EXPECT_NE(why.find("not an https address"), std::string::npos) << why;
}

}  // namespace
