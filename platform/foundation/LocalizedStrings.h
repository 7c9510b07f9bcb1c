#pragma once
// Localized strings: key-to-text tables per language in resources/localization/<lang>.strings
// ("key" = "value"; lines, with /* */ and // comments). The language comes from the
// environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); a key missing there falls back to the
// English table, then to the key itself. Tables load once; thread-safe.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string localizedString(std::string_view key);

// The language code chosen from the environment ("en", "ru", ...).
std::string preferredLanguage();

// Parses the text of a .strings table; nothing when it is malformed.
std::optional<std::map<std::string, std::string, std::less<>>> parseStringsTable(std::string_view text);

}  // namespace platform
