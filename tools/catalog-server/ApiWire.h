#pragma once
// Pieces of Dropbox's wire format shared by the server's routes: argument parsing with the
// service's error texts, error bodies, form bodies, and small helpers. Stateless; any thread.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace catalogserver {

// The pattern the routes' "path" argument must match, quoted in the 400 reply when it does not.
inline constexpr const char* pathPattern = "(/(.|[\\r\\n])*|id:.*)|(rev:[0-9a-f]{9,})|(ns:[0-9]+(/.*)?)";
inline constexpr const char* textType = "text/plain; charset=utf-8";
inline constexpr const char* jsonType = "application/json";

struct PathArgument {
    std::string path;
    std::string rev;  // empty when not given
};

// Parses a route argument ({"path": ...} plus the `allowed` members). `source` names where it came
// from in the error text ("HTTP header \"Dropbox-API-Arg\"", "request body"); a header-safe
// argument must be printable ASCII. On failure `error` holds the service's wording.
bool parsePathArgument(const std::string& text, const std::string& source, bool headerSafe,
                       const std::vector<std::string>& allowed, PathArgument& out, std::string& error);
bool matchesPathPattern(const std::string& path);

// {"error": ..., "error_description": ...} of the token endpoint.
std::string tokenErrorBody(const std::string& error, const std::string& description);
// 401 body: {"error_summary": "<tag>/...", "error": {".tag": "<tag>"}}.
std::string authErrorBody(const std::string& tag);
// 409 body of a LookupError under "path".
std::string lookupErrorBody(const std::string& tag);
// error_summary ends with a random number of dots, as the real service does.
std::string summaryDots();

// application/x-www-form-urlencoded fields, percent-decoded ("+" is a space).
std::map<std::string, std::string> parseForm(std::string_view body);
std::string randomHex(size_t length);
bool isLoopback(const std::string& address);
std::string mimeType(const std::string& name);
const char* jsonTypeName(const nlohmann::json& value);

}  // namespace catalogserver
