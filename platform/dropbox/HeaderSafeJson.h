#pragma once
// JSON that may travel in an HTTP header (Dropbox-API-Arg, Dropbox-API-Result): 0x7F and every
// character beyond ASCII written as \uXXXX (UTF-16, surrogate pairs beyond U+FFFF).
#include <string>
#include <string_view>

namespace platform {

// {"path": <path>} in header-safe form. Bytes of `path` that are not UTF-8 become U+FFFD.
std::string headerSafePathArgument(std::string_view path);

// Escapes an already serialised JSON text (UTF-8) into header-safe form.
std::string headerSafeJson(std::string_view json);

}  // namespace platform
