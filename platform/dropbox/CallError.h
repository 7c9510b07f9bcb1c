#pragma once
// Why a Dropbox API call failed, read from the API's error reply (or from the transport).
//
// | status | kind                |
// | 400    | badInputError       | plain-text body: the API could not read the request
// | 401    | authError           | tags: expired_access_token, invalid_access_token, missing_scope, ...
// | 403    | accessError         |
// | 409    | routeError          | error_summary such as "path/not_found/..": match by prefix
// | 429    | rateLimitError      | retryAfterSeconds from Retry-After or the JSON body
// | 5xx    | internalServerError |
// | other  | httpError           |
// | none   | clientError         | transportError set (no answer), or an answer we could not read
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/net/HTTPURLResponse.h"

namespace platform {

struct CallError {
    enum class Kind {
        badInputError,
        authError,
        accessError,
        routeError,
        rateLimitError,
        internalServerError,
        httpError,
        clientError,
    };

    Kind kind = Kind::clientError;
    int statusCode = 0;
    std::string requestId;          // X-Dropbox-Request-Id, when the reply had one
    std::string message;            // plain-text body, or what went wrong reading the reply
    std::string errorSummary;       // JSON error_summary
    std::vector<std::string> tags;  // the union tags of the JSON error, outermost first
    std::optional<std::string> userMessage;
    std::optional<int> retryAfterSeconds;
    std::optional<Error> transportError;

    // Reads a non-200 reply.
    static CallError fromResponse(const HTTPURLResponse& response, std::string_view body);
    static CallError fromTransport(const Error& error);
    // A 200 reply whose result could not be read.
    static CallError unexpectedResponse(const HTTPURLResponse& response, std::string message);

    // error_summary begins with `prefix` (e.g. "path/not_found/"); summaries end in a random
    // run of "." and must never be compared whole.
    bool summaryHasPrefix(std::string_view prefix) const { return errorSummary.starts_with(prefix); }
    // The innermost tag, e.g. "not_found" for a path lookup error; empty when there is none.
    std::string leafTag() const { return tags.empty() ? std::string() : tags.back(); }

    // One line for logs, e.g. "[request-id 3f2a] API route error - path/not_found/...": texts of
    // the reply with their control characters escaped, a plain-text body cut to a few hundred
    // bytes on a character boundary.
    std::string description() const;
};

}  // namespace platform
