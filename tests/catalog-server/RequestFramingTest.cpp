// Where a request ends in the bytes received so far, and which requests are past the limits.
#include <gtest/gtest.h>

#include "tools/catalog-server/RequestFraming.h"

namespace {

using catalogserver::frameRequest;
using catalogserver::RequestFrame;
using catalogserver::RequestLimits;
using State = RequestFrame::State;

// Builds count header lines with distinct names, X-Header-0 upward, each with a value of
// valueLength v characters.
std::string headers(size_t count, size_t valueLength = 8) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "X-Header-" + std::to_string(i) + ": " + std::string(valueLength, 'v') + "\r\n";
    return text;
}

TEST(RequestFraming, FindsTheEndOfEachKindOfRequest) {
    // Head limit 1024 bytes, 10 headers, body 64 bytes, as the cases show: 10 headers frame and 11
    // do not, and a 65-byte body is too large whether it comes as Content-Length 65 or as chunk
    // size hex 41.
    const RequestLimits limits{1024, 10, 64};
    const std::string get = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    const std::string chunkedHead = "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        State state;
        size_t excess = 0;  // bytes after the request (the next one's)
    };
    // Header names match case-insensitively and values may carry spaces. The excess of 3 in the
    // length case is the trailing GET, and the 4 in the whole chunked case is NEXT, left after a
    // chunk extension and a trailer.
    const std::vector<Case> cases = {
        {"head not finished", "GET / HTTP/1.1\r\nHost: a\r\n", State::incomplete},
        {"no body", get, State::complete},
        {"pipelined: the first request only", get + get, State::complete, get.size()},
        {"length, body partly here", "POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nhel", State::incomplete},
        {"length, body here", "POST /x HTTP/1.1\r\ncontent-length:  5 \r\n\r\nhelloGET", State::complete, 3},
        {"chunked, whole", chunkedHead + "3\r\nhel\r\n2;ext=1\r\nlo\r\n0\r\nTrailer: t\r\n\r\nNEXT", State::complete,
         4},
        {"chunked, last chunk missing", chunkedHead + "3\r\nhel\r\n", State::incomplete},
        {"chunked, bad size", chunkedHead + "zz\r\n", State::malformed},
        {"chunked, data longer than its size", chunkedHead + "1\r\nab\r\n", State::malformed},
        {"chunked, body past the limit", chunkedHead + "41\r\n", State::bodyTooLarge},
        {"length past the limit", "POST /x HTTP/1.1\r\nContent-Length: 65\r\n\r\n", State::bodyTooLarge},
        {"two different lengths", "POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         State::malformed},
        {"length not a number", "POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", State::malformed},
        {"ten headers", "GET / HTTP/1.1\r\n" + headers(10) + "\r\n", State::complete},
        {"eleven headers", "GET / HTTP/1.1\r\n" + headers(11) + "\r\n", State::headTooLarge},
        {"eleven headers, head not finished", "GET / HTTP/1.1\r\n" + headers(11), State::headTooLarge},
        {"head past the size limit, not finished", "GET / HTTP/1.1\r\nX: " + std::string(1100, 'v'),
         State::headTooLarge},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto frame = frameRequest(test.bytes, limits);
        EXPECT_EQ(frame.state, test.state);
        // Only complete frames report a requestLength; for two pipelined GETs it is one GET's
        // size.
        if (test.state == State::complete) {
            EXPECT_EQ(frame.requestLength, test.bytes.size() - test.excess);
        }
    }
}

TEST(RequestFraming, NotesAnExpectedContinueAndWhereItsLineIs) {
    const std::string bytes = "POST /x HTTP/1.1\r\nContent-Length: 3\r\nExpect: 100-continue\r\nHost: a\r\n\r\n";
    auto frame = frameRequest(bytes, {});
    // Content-Length 3 with no body bytes yet is incomplete, but the head ends at the blank line,
    // so headLength covers every byte given.
    EXPECT_EQ(frame.state, State::incomplete);
    EXPECT_EQ(frame.headLength, bytes.size());
    ASSERT_TRUE(frame.expectsContinue);
    // The offset and length span the whole Expect line, CRLF included.
    EXPECT_EQ(bytes.substr(frame.expectLineOffset, frame.expectLineLength), "Expect: 100-continue\r\n");
}

}  // namespace
