/*
 * Decides from the bytes received so far whether an HTTP request is complete, and where it ends.
 * frameRequest checks the head against the byte and line limits. It then scans the header lines
 * for Content-Length, Transfer-Encoding and Expect: 100-continue, and measures the body by
 * Content-Length or by walking chunked framing in frameChunks. It returns incomplete while more
 * bytes could still finish the request, so the caller can call it again on the grown buffer. Limit
 * and framing errors are reported as soon as the bytes show them.
 */
#include "tools/catalog-server/RequestFraming.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace catalogserver {

namespace {

constexpr std::string_view crlf = "\r\n";

// The unsigned char cast keeps tolower defined for bytes above 127.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// At most 18 digits keeps the value below 10^18, so stoull cannot overflow. Signs, blanks and
// empty text are rejected.
bool parseDecimal(std::string_view text, size_t& out) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    out = std::stoull(std::string(text));
    return true;
}

// Walks chunked framing from `offset`: the body ends after the last chunk and its trailers.
RequestFrame::State frameChunks(std::string_view bytes, size_t offset, const RequestLimits& limits, size_t& end) {
    size_t bodyBytes = 0;
    for (;;) {
        auto lineEnd = bytes.find(crlf, offset);
        // A size line still unterminated after 64 bytes is rejected instead of waited on.
        if (lineEnd == std::string_view::npos)
            return bytes.size() - offset > 64 ? RequestFrame::State::malformed : RequestFrame::State::incomplete;
        // Anything after ';' (chunk extensions) is dropped, and blanks are trimmed before the size
        // is read as hex.
        auto sizeText =
            trimmed(bytes.substr(offset, lineEnd - offset).substr(0, bytes.substr(offset, lineEnd - offset).find(';')));
        // At most 8 hex digits keeps the size within 32 bits, so stoul fits even where unsigned
        // long is 32-bit.
        if (sizeText.empty() || sizeText.size() > 8 ||
            sizeText.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            return RequestFrame::State::malformed;
        size_t size = std::stoul(std::string(sizeText), nullptr, 16);
        offset = lineEnd + 2;
        if (size == 0) break;
        bodyBytes += size;
        // The running total is checked before the chunk data is awaited, so an oversized chunk is
        // refused as soon as its size line arrives.
        if (bodyBytes > limits.maxBodyBytes) return RequestFrame::State::bodyTooLarge;
        // Example: "5\r\nhello\r\n0\r\n\r\n". The size line gives 5, the five data bytes must be
        // followed by CRLF, the zero chunk ends the loop, and the blank line after it completes
        // the body.
        if (bytes.size() < offset + size + 2) return RequestFrame::State::incomplete;
        if (bytes.substr(offset + size, 2) != crlf) return RequestFrame::State::malformed;
        offset += size + 2;
    }
    // Trailer lines, then the blank line.
    size_t trailerBytes = 0;
    for (;;) {
        auto lineEnd = bytes.find(crlf, offset);
        if (lineEnd == std::string_view::npos)
            return bytes.size() - offset > limits.maxHeaderBytes ? RequestFrame::State::headTooLarge
                                                                 : RequestFrame::State::incomplete;
        // Trailer lines, including the closing blank line, count against maxHeaderBytes.
        trailerBytes += lineEnd + 2 - offset;
        if (trailerBytes > limits.maxHeaderBytes) return RequestFrame::State::headTooLarge;
        bool blank = lineEnd == offset;
        offset = lineEnd + 2;
        if (blank) {
            end = offset;
            return RequestFrame::State::complete;
        }
    }
}

}  // namespace

RequestFrame frameRequest(std::string_view bytes, const RequestLimits& limits) {
    RequestFrame frame;
    auto headEnd = bytes.find("\r\n\r\n");
    // The head keeps the last header line's CRLF but not the blank line. Until the blank line
    // arrives, the head is all bytes so far, so an oversized head is refused early.
    auto head = bytes.substr(0, headEnd == std::string_view::npos ? bytes.size() : headEnd + 2);
    // Header lines are the CRLFs of the head less the request line's.
    auto lines = static_cast<size_t>(std::count(head.begin(), head.end(), '\n'));
    // The +2 stands for the blank line. With the default 16,384-byte limit, a 16,383-byte head
    // fails. The newlines are the header lines plus the request line's, hence maxHeaderCount + 1.
    if (head.size() + 2 > limits.maxHeaderBytes || lines > limits.maxHeaderCount + 1) {
        frame.state = RequestFrame::State::headTooLarge;
        return frame;
    }
    // Head not finished yet: the state stays incomplete and headLength stays 0.
    if (headEnd == std::string_view::npos) return frame;
    frame.headLength = headEnd + 4;

    bool chunked = false;
    bool hasLength = false;
    size_t contentLength = 0;
    // Skips the request line; headEnd was found, so the head contains a CRLF.
    size_t lineStart = head.find(crlf) + 2;
    while (lineStart < head.size()) {
        auto lineEnd = head.find(crlf, lineStart);
        auto line = head.substr(lineStart, lineEnd - lineStart);
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            auto name = lowered(trimmed(line.substr(0, colon)));
            auto value = trimmed(line.substr(colon + 1));
            if (name == "content-length") {
                size_t length = 0;
                // Repeated Content-Length headers are accepted only when they all agree.
                if (!parseDecimal(value, length) || (hasLength && length != contentLength)) {
                    frame.state = RequestFrame::State::malformed;
                    return frame;
                }
                hasLength = true;
                contentLength = length;
            } else if (name == "transfer-encoding") {
                // The last Transfer-Encoding header decides, and chunked framing takes precedence
                // over Content-Length below.
                chunked = lowered(value).find("chunked") != std::string::npos;
            } else if (name == "expect" && lowered(value) == "100-continue") {
                frame.expectsContinue = true;
                // The offset counts from the start of bytes, since the head starts there, and the
                // length includes the line's CRLF.
                frame.expectLineOffset = lineStart;
                frame.expectLineLength = lineEnd + 2 - lineStart;
            }
        }
        lineStart = lineEnd + 2;
    }

    size_t end = frame.headLength;
    if (chunked) {
        frame.state = frameChunks(bytes, frame.headLength, limits, end);
        if (frame.state != RequestFrame::State::complete) return frame;
    } else if (hasLength) {
        if (contentLength > limits.maxBodyBytes) {
            frame.state = RequestFrame::State::bodyTooLarge;
            return frame;
        }
        // Body not fully arrived: the result is incomplete, with headLength already set.
        if (bytes.size() < frame.headLength + contentLength) return frame;
        end = frame.headLength + contentLength;
    }
    // With neither chunked framing nor Content-Length there is no body, and the request ends at
    // headLength.
    frame.state = RequestFrame::State::complete;
    frame.requestLength = end;
    return frame;
}

}  // namespace catalogserver
