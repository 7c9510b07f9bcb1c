#pragma once
// An absolute URL, parsed and normalised by libcurl's URL parser. Immutable value.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class URL {
public:
    // Nothing when `text` is not an absolute URL with a scheme and a host.
    static std::optional<URL> parse(std::string_view text);

    const std::string& absoluteString() const { return absolute_; }
    const std::string& scheme() const { return scheme_; }  // lower case
    const std::string& host() const { return host_; }      // IPv6 without brackets
    std::optional<int> port() const { return port_; }

    // True for "localhost", 127.0.0.0/8 and ::1: the only hosts the loader reaches over plain HTTP.
    bool isLoopbackHost() const;

private:
    std::string absolute_;
    std::string scheme_;
    std::string host_;
    std::optional<int> port_;
};

// Form-URL-encoding of one value: unreserved characters (letters, digits, "-", ".", "_", "~")
// stay as they are, every other byte becomes %XX.
std::string percentEncoded(std::string_view value);

}  // namespace platform
