// What a client may hold of the server: header limits, deadlines for slow requests, and workers
// that stay free for new clients while others send slowly.
#include <thread>
#include <vector>

#include "tests/catalog-server/CatalogServerFixture.h"

namespace catalogtest {
namespace {

using catalogserver::ConnectionLimits;

std::string headerLines(size_t count, size_t valueLength) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "X-Filler-" + std::to_string(i) + ": " + std::string(valueLength, 'v') + "\r\n";
    return text;
}

std::string statusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

TEST_F(CatalogServerTest, HeadersPastTheLimitsAnswer431) {
    const ConnectionLimits limits;
    const std::string get = "GET /__admin/faults HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    struct Case {
        const char* name;
        std::string request;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"as many headers as allowed", get + headerLines(limits.request.maxHeaderCount - 2, 8) + "\r\n",
         "HTTP/1.1 200 OK"},
        {"one header too many", get + headerLines(limits.request.maxHeaderCount - 1, 8) + "\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"one header past the size", get + "X-Big: " + std::string(limits.request.maxHeaderBytes, 'v') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        // Some 300 KB that never end in a blank line: read no further than the limit.
        {"a flood of headers", get + headerLines(90, 3000) + headerLines(10, 3000),
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"a body past the size", "POST /oauth2/token HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        RawConnection connection(server_->port());
        ASSERT_TRUE(connection.connected());
        connection.send(test.request);  // may fail part way once the server has answered
        EXPECT_EQ(statusLine(connection.receiveAll()), test.status);
    }
    EXPECT_NE(log().find("GET /__admin/faults -> 431"), std::string::npos) << log();
    EXPECT_EQ(client().Get("/__admin/faults")->status, 200);
}

TEST_F(CatalogServerTest, SlowClientsHoldNoWorker) {
    ConnectionLimits limits;
    limits.workerThreads = 2;
    limits.headerTimeout = std::chrono::minutes(1);
    limits.bodyTimeout = std::chrono::minutes(1);
    server_ = makeServer(settings_, limits);
    ASSERT_TRUE(server_);

    // Four times as many slow clients as workers: heads without their blank line, bodies short
    // of their length, and idle connections.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server_->port()));
        ASSERT_TRUE(slow.back()->connected());
        const char* partial = i % 3 == 0   ? "GET /__admin/faults HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1\r\n"
                              : i % 3 == 1 ? "POST /oauth2/token HTTP/1.1\r\nContent-Length: 100\r\n\r\ngrant_type="
                                           : "";
        ASSERT_TRUE(slow.back()->send(partial));
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto token = accessToken();
        auto res = download(R"({"path": "/mods/content.json"})", token);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
    // The slow ones are still waiting, unanswered.
    for (auto& connection : slow) EXPECT_EQ(connection->receiveSome(std::chrono::milliseconds(0)), "");
}

TEST_F(CatalogServerTest, DeadlinesCutSlowHeadersAndBodies) {
    ConnectionLimits limits;
    limits.headerTimeout = std::chrono::milliseconds(300);
    limits.bodyTimeout = std::chrono::milliseconds(300);
    server_ = makeServer(settings_, limits);
    ASSERT_TRUE(server_);
    struct Case {
        const char* name;
        std::string start;
        std::string trickle;  // sent again and again until the server answers
    };
    const std::vector<Case> cases = {
        {"a header line at a time", "GET /__admin/faults HTTP/1.1\r\n", "X-Slow: 1\r\n"},
        {"a body byte at a time", "POST /oauth2/token HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", "a"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        RawConnection connection(server_->port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(test.start));
        std::string reply;
        int sent = 0;
        // Far more time than the deadline needs: the server must end it, not the loop.
        for (; sent < 400 && reply.empty(); ++sent) {
            if (!connection.send(test.trickle)) break;
            reply = connection.receiveSome(std::chrono::milliseconds(50));
        }
        reply += connection.receiveAll();
        EXPECT_EQ(statusLine(reply), "HTTP/1.1 408 Request Timeout");
        EXPECT_LT(sent, 400);
    }
    EXPECT_EQ(client().Get("/__admin/faults")->status, 200);
}

}  // namespace
}  // namespace catalogtest
