#pragma once
// Reading XML property lists (Info.plist) into JSON values: dict → object, array → array,
// string/date → string, integer/real → number, true/false → Boolean, data → Base64 string.
// External entities and network access are never followed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

std::optional<nlohmann::ordered_json> parsePropertyList(std::string_view xml, std::string* error = nullptr);
std::optional<nlohmann::ordered_json> readPropertyList(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace platform
