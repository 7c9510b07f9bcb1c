#pragma once
// Error values: a domain, a code, user info and a localized description.
#include <map>
#include <string>

namespace platform {

struct Error {
    std::string domain;
    int code = 0;
    std::map<std::string, std::string> userInfo;

    // userInfo["NSLocalizedDescription"] when present, otherwise the platform's generic text:
    // "The operation couldn't be completed. (<domain> error <code>.)"
    std::string localizedDescription() const;
    // Textual form for logs: Error Domain=<domain> Code=<code> "<localizedDescription>"
    std::string description() const;

    static constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
};

}  // namespace platform
