/*
 * Holds the catalog server's wire helpers: random hex and dots, path-argument checks, form-body
 * parsing, loopback tests, MIME types and JSON error bodies. parsePathArgument decodes a JSON
 * argument, checks its fields and uses matchesPathPattern and jsonTypeName to word its errors.
 * authErrorBody and lookupErrorBody add summaryDots to their error_summary, so that text can end
 * in zero to three dots. Random bytes come from OpenSSL's RAND_bytes.
 */
#include "tools/catalog-server/ApiWire.h"

#include <openssl/rand.h>

#include <algorithm>
#include <map>

#include "tools/catalog-server/CatalogTree.h"

namespace catalogserver {

using ordered_json = nlohmann::ordered_json;

namespace {

unsigned randomByte() {
    unsigned char byte = 0;
    RAND_bytes(&byte, 1);
    return byte;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes form text: '+' becomes a space and "%XY" with two hex digits becomes that byte. A '%'
// without two hex digits after it is kept as is, so "a%2" stays "a%2".
std::string formDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

// Each random byte is reduced to its low four bits and mapped to a lowercase hex digit, so the
// result has exactly `length` characters.
std::string randomHex(size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string bytes(length, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    for (auto& c : bytes) c = digits[static_cast<unsigned char>(c) & 15];
    return bytes;
}

// Yields between zero and three dots.
std::string summaryDots() { return std::string(randomByte() % 4, '.'); }

// Accepts paths starting with "/", "id:" with anything after it, "rev:" with at least nine
// lowercase hex digits, or "ns:" with a decimal number optionally followed by "/rest". An empty
// path matches none of these.
bool matchesPathPattern(const std::string& path) {
    if (!path.empty() && path[0] == '/') return true;
    if (path.rfind("id:", 0) == 0) return true;
    if (path.rfind("rev:", 0) == 0) {
        auto digits = path.substr(4);
        return digits.size() >= 9 && digits.find_first_not_of("0123456789abcdef") == std::string::npos;
    }
    if (path.rfind("ns:", 0) == 0) {
        auto rest = path.substr(3);
        auto slash = rest.find('/');
        // When there is no slash, substr(0, npos) takes the whole rest, so "ns:42" passes and
        // "ns:/x" fails on the empty number.
        auto number = rest.substr(0, slash);
        return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
    }
    return false;
}

// Splits on '&' and decodes each name and value; a pair without '=' gets an empty value. Empty
// pairs such as in "a=1&&b=2" are skipped. emplace keeps the first value when a name repeats.
std::map<std::string, std::string> parseForm(std::string_view body) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    // `<=` lets the last pair be read even when it ends the body. An empty body runs once with an
    // empty pair and then stops.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        auto pair = body.substr(start, end - start);
        if (!pair.empty()) {
            auto equals = pair.find('=');
            auto name = formDecode(pair.substr(0, equals));
            auto value = equals == std::string_view::npos ? std::string() : formDecode(pair.substr(equals + 1));
            fields.emplace(std::move(name), std::move(value));
        }
        start = end + 1;
    }
    return fields;
}

bool isLoopback(const std::string& address) {
    // Accepts IPv4 127.x.x.x, IPv6 "::1" and IPv4-mapped "::ffff:127." addresses.
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

std::string mimeType(const std::string& name) {
    auto dot = name.rfind('.');
    // Only the text after the last dot counts, lowercased: "A.TAR.GZ" gives "gz". A name without a
    // dot gives an empty extension, and either case falls back to application/octet-stream.
    auto extension = lowerCasePath(dot == std::string::npos ? std::string() : name.substr(dot + 1));
    static const std::map<std::string, std::string> types = {{"png", "image/png"},       {"jpg", "image/jpeg"},
                                                             {"jpeg", "image/jpeg"},     {"json", "application/json"},
                                                             {"zip", "application/zip"}, {"txt", "text/plain"}};
    auto it = types.find(extension);
    return it == types.end() ? "application/octet-stream" : it->second;
}

// Unsigned numbers report as "integer" too. Any value not caught above, including strings, reports
// as "string".
const char* jsonTypeName(const nlohmann::json& value) {
    if (value.is_null()) return "null";
    if (value.is_boolean()) return "boolean";
    if (value.is_number_integer()) return "integer";
    if (value.is_number()) return "float";
    if (value.is_array()) return "list";
    if (value.is_object()) return "object";
    return "string";
}

std::string tokenErrorBody(const std::string& error, const std::string& description) {
    ordered_json body;
    body["error"] = error;
    body["error_description"] = description;
    return body.dump();
}

std::string authErrorBody(const std::string& tag) {
    ordered_json body;
    // The summary is the tag, a slash and zero to three dots, for example
    // "expired_access_token/..".
    body["error_summary"] = tag + "/" + summaryDots();
    body["error"] = {{".tag", tag}};
    return body.dump();
}

std::string lookupErrorBody(const std::string& tag) {
    ordered_json body;
    // The summary is "path/<tag>/" plus the dots. The error nests the tag under a "path" object,
    // which itself is tagged "path".
    body["error_summary"] = "path/" + tag + "/" + summaryDots();
    ordered_json inner;
    inner[".tag"] = "path";
    inner["path"] = {{".tag", tag}};
    body["error"] = inner;
    return body.dump();
}

bool parsePathArgument(const std::string& text, const std::string& source, bool headerSafe,
                       const std::vector<std::string>& allowed, PathArgument& out, std::string& error) {
    // The decode message is set first so the header-byte check and a JSON parse failure both
    // return it.
    error = source + ": could not decode input as JSON";
    // In header mode, control bytes, DEL and every non-ASCII byte reject the argument before
    // parsing.
    if (headerSafe) {
        for (char c : text) {
            auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte >= 0x7F) return false;
        }
    }
    auto argument = nlohmann::json::parse(text, nullptr, false);
    if (argument.is_discarded()) return false;
    if (!argument.is_object()) {
        error = source + ": expected object, got " + jsonTypeName(argument);
        return false;
    }
    for (const auto& [key, value] : argument.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            error = source + ": unknown field '" + key + "'";
            return false;
        }
    }
    auto it = argument.find("path");
    if (it == argument.end()) {
        error = source + ": missing required field 'path'";
        return false;
    }
    if (!it->is_string()) {
        error = source + ": path: expected string, got " + jsonTypeName(*it);
        return false;
    }
    // out.path is set before the pattern check, so it holds the rejected path even when this
    // returns false.
    out.path = it->get<std::string>();
    if (!matchesPathPattern(out.path)) {
        error = source + ": path: '" + out.path + "' did not match pattern '" + pathPattern + "'";
        return false;
    }
    auto revIt = argument.find("rev");
    // A null rev counts as absent and leaves out.rev untouched.
    if (revIt != argument.end() && !revIt->is_null()) {
        if (!revIt->is_string()) {
            error = source + ": rev: expected string, got " + jsonTypeName(*revIt);
            return false;
        }
        out.rev = revIt->get<std::string>();
    }
    return true;
}

}  // namespace catalogserver
