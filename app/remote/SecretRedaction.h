#pragma once
// Secrets in log lines: enough of the start to tell tokens apart, never the whole.
#include <string>
#include <string_view>

namespace velmora {

// The first six characters of a token of twelve or more, then "…(redacted)"
// ("sl.AbC…(redacted)"); shorter tokens show nothing of themselves.
std::string redactedSecret(std::string_view secret);

}  // namespace velmora
