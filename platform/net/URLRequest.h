#pragma once
// One HTTP request as the loader sends it: method, address, header fields, body and timeout.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

struct URLRequest {
    URLRequest() = default;
    explicit URLRequest(std::string url) : url(std::move(url)) {}

    std::string url;
    std::string httpMethod = "GET";
    std::vector<std::pair<std::string, std::string>> allHTTPHeaderFields;
    Data httpBody;
    // The request fails with "The request timed out." when no byte moves for this long
    // (connection set-up included).
    Duration timeoutInterval = seconds(60);
    // The most body bytes the caller takes, counted after any content decoding; nothing: no
    // ceiling. A reply that announces more, or brings more, fails with
    // URLErrorCode::dataLengthExceedsMaximum and its bytes are dropped.
    std::optional<std::size_t> maximumBodyLength;

    // Replaces every field of that name (case-insensitive).
    void setValue(const std::string& value, const std::string& field);
};

}  // namespace platform
