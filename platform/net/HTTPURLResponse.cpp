/*
 * Header-name lookup for responses and header replacement for requests, both comparing names
 * without regard to case.
 */
#include "platform/net/HTTPURLResponse.h"

#include "platform/net/URLRequest.h"

namespace platform {

// Folds only ASCII A to Z; every other byte, non-ASCII included, must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::string> HTTPURLResponse::value(std::string_view field) const {
    for (const auto& [name, value] : allHeaderFields)
        if (equalsIgnoringCase(name, field)) return value;
    return std::nullopt;
}

void URLRequest::setValue(const std::string& value, const std::string& field) {
    // Removes every field of that name in any case, so setting "content-type" over "Content-Type"
    // leaves one entry, at the end, spelled as given.
    std::erase_if(allHTTPHeaderFields, [&](const auto& entry) { return equalsIgnoringCase(entry.first, field); });
    allHTTPHeaderFields.emplace_back(field, value);
}

}  // namespace platform
