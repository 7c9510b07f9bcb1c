#include "platform/dropbox/CallError.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {

constexpr size_t kMaxMessage = 300;

std::string clipped(std::string_view text) {
    if (text.size() <= kMaxMessage) return std::string(text);
    return std::string(text.substr(0, kMaxMessage)) + "...";
}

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

void collectTags(const nlohmann::json& error, std::vector<std::string>& tags) {
    const nlohmann::json* node = &error;
    // A rate-limit error carries its union under "reason".
    if (node->is_object() && !node->contains(".tag") && node->contains("reason")) node = &(*node)["reason"];
    while (node->is_object()) {
        auto tag = node->find(".tag");
        if (tag == node->end() || !tag->is_string()) break;
        tags.push_back(tag->get<std::string>());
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
        try {
            e.retryAfterSeconds = std::stoi(*retry);
        } catch (const std::exception&) {
        }
    }
    auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (json.is_object() && (json.contains("error") || json.contains("error_summary"))) {
        if (auto s = json.find("error_summary"); s != json.end() && s->is_string()) e.errorSummary = s->get<std::string>();
        if (auto err = json.find("error"); err != json.end()) {
            collectTags(*err, e.tags);
            if (err->is_object())
                if (auto r = err->find("retry_after"); r != err->end() && r->is_number_integer() && !e.retryAfterSeconds)
                    e.retryAfterSeconds = r->get<int>();
        }
        if (auto m = json.find("user_message"); m != json.end()) {
            if (m->is_string()) e.userMessage = m->get<std::string>();
            else if (m->is_object() && m->contains("text") && (*m)["text"].is_string()) e.userMessage = (*m)["text"].get<std::string>();
        }
        if (e.errorSummary.empty() && !e.tags.empty()) {
            for (const auto& tag : e.tags) e.errorSummary += tag + "/";
        }
    } else {
        e.message = clipped(body);
    }
    return e;
}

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
    if (transportError) return transportError->description();
    const std::string prefix = "[request-id " + (requestId.empty() ? std::string("none") : requestId) + "] ";
    const std::string detail = !errorSummary.empty() ? errorSummary : message;
    switch (kind) {
    case Kind::badInputError: return prefix + "Bad Input: " + message;
    case Kind::authError: return prefix + "API auth error - " + detail;
    case Kind::accessError: return prefix + "API access error - " + detail;
    case Kind::routeError:
        return prefix + "API route error - " + detail + (userMessage ? " (" + *userMessage + ")" : "");
    case Kind::rateLimitError:
        return prefix + "API rate limit error - " + detail +
               (retryAfterSeconds ? " (retry after " + std::to_string(*retryAfterSeconds) + " s)" : "");
    case Kind::internalServerError:
        return prefix + "internal server error (" + std::to_string(statusCode) + "): " + detail;
    case Kind::httpError: return prefix + "HTTP Error " + std::to_string(statusCode) + ": " + detail;
    case Kind::clientError: return prefix + "unexpected response: " + message;
    }
    return prefix + detail;
}

}  // namespace platform
