#pragma once
// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

namespace platform {

std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view text);

// Nothing when `text` is not Base64: a character outside the alphabet, a length that is not a
// multiple of four, misplaced padding or non-zero bits after the last symbol.
std::optional<Bytes> base64Decode(std::string_view text);

}  // namespace platform
