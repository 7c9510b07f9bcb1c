#pragma once
// Loader errors: domain "NSURLErrorDomain", the platform's codes and localized descriptions.
#include <string>

#include "platform/foundation/Error.h"

namespace platform {

inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";

enum class URLErrorCode : int {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    httpTooManyRedirects = -1007,
    notConnectedToInternet = -1009,
    badServerResponse = -1011,
    dataLengthExceedsMaximum = -1103,
    insecureConnectionRefused = -1022,
    secureConnectionFailed = -1200,
    serverCertificateUntrusted = -1202,
};

// `failingURL` goes into the user info ("NSErrorFailingURLStringKey"); `detail`, when not
// empty, under "NSDebugDescription" (the transport's own words, for the log).
Error makeURLError(URLErrorCode code, const std::string& failingURL, const std::string& detail = {});

}  // namespace platform
