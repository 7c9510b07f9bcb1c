#pragma once
// Finds where an HTTP/1.1 request ends in the bytes received so far, within size limits, so that
// a request is handed to a worker only once it has arrived whole. Stateless.
#include <cstddef>
#include <string_view>

namespace catalogserver {

struct RequestLimits {
    size_t maxHeaderBytes = 16 * 1024;  // request line, header lines and the blank line
    size_t maxHeaderCount = 100;
    size_t maxBodyBytes = 1024 * 1024;
};

struct RequestFrame {
    enum class State {
        incomplete,    // more bytes are needed
        complete,      // the request is bytes [0, requestLength)
        headTooLarge,  // 431
        bodyTooLarge,  // 413
        malformed,     // 400: bad Content-Length or chunk framing
    };
    State state = State::incomplete;
    size_t headLength = 0;     // 0 until the blank line after the headers has arrived
    size_t requestLength = 0;  // set when complete
    bool expectsContinue = false;
    size_t expectLineOffset = 0;  // where the "Expect: 100-continue" line starts in the head
    size_t expectLineLength = 0;  // with its CRLF
};

RequestFrame frameRequest(std::string_view bytes, const RequestLimits& limits);

}  // namespace catalogserver
