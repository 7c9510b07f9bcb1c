/*
 * Writes compact JSON with non-ASCII escaped and invalid UTF-8 replaced, never throwing.
 */
#include "platform/dropbox/HeaderSafeJson.h"

#include <nlohmann/json.hpp>

namespace platform {

std::string headerSafePathArgument(std::string_view path) {
    nlohmann::json argument = {{"path", std::string(path)}};
    return argument.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

std::string headerSafeJson(std::string_view json) {
    auto parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    // Text that does not parse is returned unchanged.
    if (parsed.is_discarded()) return std::string(json);
    return parsed.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

}  // namespace platform
