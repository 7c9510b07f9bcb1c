#pragma once
// The status and header fields of an HTTP response (the last one, after redirects).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct HTTPURLResponse {
    std::string url;
    int statusCode = 0;
    // Header fields in arrival order, names as the server wrote them.
    std::vector<std::pair<std::string, std::string>> allHeaderFields;
    // -1 when the server announced no length.
    std::int64_t expectedContentLength = -1;

    // First field of that name, compared without regard to case.
    std::optional<std::string> value(std::string_view field) const;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
