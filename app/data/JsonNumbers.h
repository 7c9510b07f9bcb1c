#pragma once
// Numbers of any magnitude in content documents. The platform decoder takes every number the
// JSON grammar allows (18446744073709551616, -9223372036854775809, 1e400); the parser we use
// refuses those beyond 64 bits or a double. No member of a document is read as a number, only
// its type counts, so the decoders check a number's spelling and never its value. Internal to
// the content document decoder.
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Whether `token` is exactly one JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view token);

// `text` with every well-spelt number outside strings written as 0, so that the parser takes
// it whatever its magnitude; ill-spelt ones stay as they are for the parser to refuse. Nothing
// when `text` holds no number that needs it.
std::optional<std::string> withNumbersAsZero(std::string_view text);

}  // namespace velmora
