/*
 * Builds error values for failed API calls from an HTTP reply, a transport failure or an
 * unexpected reply, and renders them as a single log line. fromResponse maps the status to a kind
 * and reads the request-id and Retry-After headers. It then either pulls the summary, tag chain,
 * retry_after and user message from a JSON error body, or keeps a cut, escaped copy of any other
 * body. description builds text for each kind and passes it through oneLine, so the result is one
 * line of valid UTF-8.
 */
#include "platform/dropbox/CallError.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

// Bytes of a reply body kept for the log; an HTML error page says what it is long before that.
constexpr size_t kMaxMessage = 300;

// Length of the UTF-8 sequence at the start of `text`; 0 when it is no valid sequence.
size_t sequenceLength(std::string_view text) {
    // text must not be empty; oneLine only calls this while bytes remain.
    const auto lead = static_cast<unsigned char>(text[0]);
    // Lead-byte patterns: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives
    // 4. Continuation bytes and 11111xxx give 0. For example, 0xC3 >> 5 is 6, so the length is 2.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text counts as invalid, so its first byte gets escaped.
    if (length == 0 || length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    // For example, ED A0 80 would encode a surrogate, and F4 90 80 80 would lie past U+10FFFF;
    // both are rejected.
    const auto second = static_cast<unsigned char>(length > 1 ? text[1] : 0);
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
    if ((lead == 0xC0 || lead == 0xC1) || (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || lead > 0xF4 || (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

// `text` as one printable line of valid UTF-8: control characters and bytes that are no UTF-8
// become escapes (\n, \r, \t, \xHH), and from `limit` bytes of input on the rest is cut,
// on a character boundary, and marked with "...".
std::string oneLine(std::string_view text, size_t limit = std::string_view::npos) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line;
    // The extra 8 bytes leave room for "..." and a few escapes; this only sizes the buffer.
    line.reserve(std::min(text.size(), limit) + 8);
    size_t at = 0;
    while (at < text.size()) {
        // A length of 0 marks an invalid byte, which is then handled as a single escaped byte.
        const size_t length = sequenceLength(text.substr(at));
        // The limit counts input bytes. A 3-byte character starting at byte 298 would end at 301,
        // past a limit of 300, so the output ends with "..." before it. Escapes can make the
        // output longer than the limit.
        if (at + std::max<size_t>(length, 1) > limit) {
            line += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        if (length == 1 && byte >= 0x20 && byte != 0x7F) {
            line += text[at];
        } else if (length > 1) {
            line.append(text.substr(at, length));
        } else if (byte == '\n') {
            line += "\\n";
        } else if (byte == '\r') {
            line += "\\r";
        } else if (byte == '\t') {
            line += "\\t";
        } else {
            line += "\\x";
            line += kHex[byte >> 4];
            line += kHex[byte & 0xF];
        }
        // Advances at least one byte, so invalid bytes cannot stall the loop.
        at += std::max<size_t>(length, 1);
    }
    return line;
}

// Any status from 500 to 599 is a server error; any other unlisted status, 2xx included, is
// httpError.
CallError::Kind kindFor(int status) {
    switch (status) {
    case 400: return CallError::Kind::badInputError;
    case 401: return CallError::Kind::authError;
    case 403: return CallError::Kind::accessError;
    case 409: return CallError::Kind::routeError;
    case 429: return CallError::Kind::rateLimitError;
    default: return status >= 500 && status <= 599 ? CallError::Kind::internalServerError : CallError::Kind::httpError;
    }
}

// Follows nested ".tag" unions. For example, {".tag":"path","path":{".tag":"not_found"}} yields
// "path" and "not_found". It stops at a node without a string tag or whose tag key is not an
// object.
void collectTags(const nlohmann::json& error, std::vector<std::string>& tags) {
    const nlohmann::json* node = &error;
    // A rate-limit error carries its union under "reason".
    if (node->is_object() && !node->contains(".tag") && node->contains("reason")) node = &(*node)["reason"];
    while (node->is_object()) {
        auto tag = node->find(".tag");
        if (tag == node->end() || !tag->is_string()) break;
        tags.push_back(tag->get<std::string>());
        // The payload of a union sits under a key named after its tag.
        auto next = node->find(tags.back());
        if (next == node->end() || !next->is_object()) break;
        node = &*next;
    }
}

}  // namespace

CallError CallError::fromResponse(const HTTPURLResponse& response, std::string_view body) {
    CallError e;
    e.statusCode = response.statusCode;
    e.kind = kindFor(response.statusCode);
    e.requestId = response.value("X-Dropbox-Request-Id").value_or("");
    if (auto retry = response.value("Retry-After")) {
        // std::stoi takes leading digits, so "12s" gives 12. Non-numeric or out-of-range values
        // leave the field unset.
        try {
            e.retryAfterSeconds = std::stoi(*retry);
        } catch (const std::exception&) {}
    }
    // Invalid JSON yields a value that is not an object, so such bodies take the else branch. So
    // does an object that has neither error key.
    auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (json.is_object() && (json.contains("error") || json.contains("error_summary"))) {
        if (auto s = json.find("error_summary"); s != json.end() && s->is_string())
            e.errorSummary = s->get<std::string>();
        if (auto err = json.find("error"); err != json.end()) {
            collectTags(*err, e.tags);
            if (err->is_object())
                if (auto r = err->find("retry_after");
                    r != err->end() && r->is_number_integer() && !e.retryAfterSeconds)
                    e.retryAfterSeconds = r->get<int>();
        }
        if (auto m = json.find("user_message"); m != json.end()) {
            if (m->is_string())
                e.userMessage = m->get<std::string>();
            else if (m->is_object() && m->contains("text") && (*m)["text"].is_string())
                e.userMessage = (*m)["text"].get<std::string>();
        }
        // Without error_summary, the tags are joined instead: "path" and "not_found" give
        // "path/not_found/".
        if (e.errorSummary.empty() && !e.tags.empty()) {
            for (const auto& tag : e.tags) e.errorSummary += tag + "/";
        }
    } else {
        // Only non-JSON bodies set message here, and they leave errorSummary empty, so description
        // shows this text.
        e.message = oneLine(body, kMaxMessage);
    }
    return e;
}

// The status code stays at its default; description shows only the transport error's text.
CallError CallError::fromTransport(const Error& error) {
    CallError e;
    e.kind = Kind::clientError;
    e.transportError = error;
    e.message = error.localizedDescription();
    return e;
}

CallError CallError::unexpectedResponse(const HTTPURLResponse& response, std::string message) {
    CallError e;
    e.kind = Kind::clientError;
    e.statusCode = response.statusCode;
    e.requestId = response.value("X-Dropbox-Request-Id").value_or("");
    e.message = std::move(message);
    return e;
}

std::string CallError::description() const {
    // Transport errors skip the request-id prefix and the kind-specific text.
    if (transportError) return oneLine(transportError->description());
    const std::string prefix = "[request-id " + (requestId.empty() ? std::string("none") : requestId) + "] ";
    const std::string detail = !errorSummary.empty() ? errorSummary : message;
    std::string text = prefix + detail;
    switch (kind) {
    // Uses message rather than the summary; fromResponse sets message only for non-JSON bodies.
    case Kind::badInputError: text = prefix + "Bad Input: " + message; break;
    case Kind::authError: text = prefix + "API auth error - " + detail; break;
    case Kind::accessError: text = prefix + "API access error - " + detail; break;
    case Kind::routeError:
        text = prefix + "API route error - " + detail + (userMessage ? " (" + *userMessage + ")" : "");
        break;
    case Kind::rateLimitError:
        text = prefix + "API rate limit error - " + detail +
               (retryAfterSeconds ? " (retry after " + std::to_string(*retryAfterSeconds) + " s)" : "");
        break;
    case Kind::internalServerError:
        // A 503 with summary "x" and no request id gives "[request-id none] internal server error
        // (503): x".
        text = prefix + "internal server error (" + std::to_string(statusCode) + "): " + detail;
        break;
    case Kind::httpError: text = prefix + "HTTP Error " + std::to_string(statusCode) + ": " + detail; break;
    case Kind::clientError: text = prefix + "unexpected response: " + message; break;
    }
    // Every text of the reply (request id, summary, user message) comes from outside.
    return oneLine(text);
}

}  // namespace platform
