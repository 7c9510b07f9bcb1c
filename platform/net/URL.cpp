/*
 * Turns text into a URL through libcurl's CURLU handle. parse rejects text containing NUL, CR, LF
 * or space up front and lets curl parse the rest. It then keeps curl's re-rendered full URL, the
 * scheme in lower case, the host without IPv6 brackets, and a port only when one was written.
 * isLoopbackHost tests the stored host string, and percentEncoded escapes every byte outside the
 * unreserved set.
 */
#include "platform/net/URL.h"

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <memory>

namespace platform {

namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

std::optional<std::string> part(CURLU* handle, CURLUPart which) {
    char* raw = nullptr;
    // A part curl does not have, such as a port never written, yields nothing. Any string curl
    // hands out is freed through curl_free once copied.
    if (curl_url_get(handle, which, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
    CurlString owned(raw);
    return std::string(owned.get());
}

}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
    // The view is built with length 4 because its first character is NUL, where a plain literal
    // would end.
    if (text.empty() || text.find_first_of(std::string_view("\0\r\n ", 4)) != std::string_view::npos)
        return std::nullopt;
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    if (!handle) return std::nullopt;
    // curl reads a NUL-terminated string, which a string_view need not be.
    const std::string copy(text);
    if (curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return std::nullopt;
    auto scheme = part(handle.get(), CURLUPART_SCHEME);
    auto host = part(handle.get(), CURLUPART_HOST);
    auto full = part(handle.get(), CURLUPART_URL);
    if (!scheme || !host || !full || host->empty()) return std::nullopt;
    URL url;
    url.absolute_ = *full;
    url.scheme_ = *scheme;
    std::transform(url.scheme_.begin(), url.scheme_.end(), url.scheme_.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    url.host_ = *host;
    if (url.host_.size() >= 2 && url.host_.front() == '[' && url.host_.back() == ']')
        url.host_ = url.host_.substr(1, url.host_.size() - 2);
    if (auto port = part(handle.get(), CURLUPART_PORT)) url.port_ = std::atoi(port->c_str());
    return url;
}

bool URL::isLoopbackHost() const {
    std::string host = host_;
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::string percentEncoded(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // Writes the high nibble, then the low one: a space (0x20) becomes %20, and the UTF-8
            // bytes C3 A9 become %C3%A9.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace platform
