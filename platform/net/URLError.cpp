/*
 * Builds loader errors. makeURLError fills an Error with the URL error domain and the enum's
 * integer value as its code. It adds a fixed English description chosen by describe, plus the
 * failing URL and the detail, each only when it is not empty.
 */
#include "platform/net/URLError.h"

namespace platform {

namespace {

// unknown, and any value not named in the switch, falls through to the generic text after it.
const char* describe(URLErrorCode code) {
    switch (code) {
    case URLErrorCode::cancelled: return "cancelled";
    case URLErrorCode::badURL: return "unsupported URL";
    case URLErrorCode::timedOut: return "The request timed out.";
    case URLErrorCode::unsupportedURL: return "unsupported URL";
    case URLErrorCode::cannotFindHost: return "A server with the specified hostname could not be found.";
    case URLErrorCode::cannotConnectToHost: return "Could not connect to the server.";
    case URLErrorCode::networkConnectionLost: return "The network connection was lost.";
    case URLErrorCode::httpTooManyRedirects: return "too many HTTP redirects";
    case URLErrorCode::notConnectedToInternet: return "The Internet connection appears to be offline.";
    case URLErrorCode::badServerResponse:
        return "The operation couldn\u2019t be completed. (NSURLErrorDomain error -1011.)";
    case URLErrorCode::dataLengthExceedsMaximum: return "The requested resource exceeds the maximum size allowed.";
    case URLErrorCode::insecureConnectionRefused:
        return "The resource could not be loaded because plain HTTP is allowed only to this computer; a secure "
               "connection is required.";
    case URLErrorCode::secureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case URLErrorCode::serverCertificateUntrusted: return "The certificate for this server is invalid.";
    case URLErrorCode::unknown: break;
    }
    return "An unknown error occurred.";
}

}  // namespace

Error makeURLError(URLErrorCode code, const std::string& failingURL, const std::string& detail) {
    Error error;
    error.domain = kURLErrorDomain;
    // The stored code is the enumerator's negative value, e.g. -1001 for timedOut.
    error.code = static_cast<int>(code);
    // Every code gets a description, unknown included.
    error.userInfo[Error::kLocalizedDescriptionKey] = describe(code);
    // Empty strings add no key, so userInfo may hold the description alone.
    if (!failingURL.empty()) error.userInfo["NSErrorFailingURLStringKey"] = failingURL;
    if (!detail.empty()) error.userInfo["NSDebugDescription"] = detail;
    return error;
}

}  // namespace platform
