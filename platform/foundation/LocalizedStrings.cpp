/*
 * Loads key-to-text tables from .strings files in the resource directory and answers lookups
 * against them. parseStringsTable walks the text with skipSpaceAndComments and readQuoted,
 * expecting a sequence of "key" = "value"; pairs. loadTable reads one language's file and turns a
 * missing or malformed file into an empty table. localizedString loads the English and preferred
 * tables on its first call, then tries the preferred table, then English, then returns the key
 * itself.
 */
#include "platform/foundation/LocalizedStrings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace platform {
namespace {

using Table = std::map<std::string, std::string, std::less<>>;

void skipSpaceAndComments(std::string_view t, size_t& i) {
    for (;;) {
        while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
        if (t.substr(i, 2) == "//") {
            while (i < t.size() && t[i] != '\n') ++i;
        } else if (t.substr(i, 2) == "/*") {
            auto end = t.find("*/", i + 2);
            i = end == std::string_view::npos ? t.size() : end + 2;
        } else {
            return;
        }
    }
}

// Reads a quoted string starting at t[i] and leaves i just past the closing quote. \n and \t
// become newline and tab, and any other escaped character is kept as is, so \" gives a quote.
// Returns nothing when t[i] is not a quote or the closing quote is missing.
std::optional<std::string> readQuoted(std::string_view t, size_t& i) {
    if (i >= t.size() || t[i] != '"') return std::nullopt;
    std::string out;
    for (++i; i < t.size(); ++i) {
        char c = t[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c == '\\' && i + 1 < t.size()) {
            char e = t[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

Table loadTable(const std::string& language) {
    std::ifstream in(resourceDirectory() / "localization" / (language + ".strings"));
    // A missing file gives an empty table, so lookups fall through to the next table.
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    auto table = parseStringsTable(text.str());
    if (!table) {
        log("Localized strings table for " + language + " is malformed; using English");
        return {};
    }
    return std::move(*table);
}

// Keeps only the language code: the first entry of a colon-separated list, cut at territory,
// encoding or modifier. For example, "ru_RU.UTF-8" gives "ru" and "de:en" gives "de".
std::string languageFrom(const char* value) {
    std::string v = value;
    v = v.substr(0, v.find_first_of(":"));
    v = v.substr(0, v.find_first_of("_.@"));
    return v;
}

}  // namespace

// Any syntax error rejects the whole text. Text that is empty or holds only comments gives an
// empty table. When a key is repeated, its later value wins.
std::optional<Table> parseStringsTable(std::string_view t) {
    Table table;
    size_t i = 0;
    for (;;) {
        skipSpaceAndComments(t, i);
        if (i >= t.size()) return table;
        auto key = readQuoted(t, i);
        if (!key) return std::nullopt;
        skipSpaceAndComments(t, i);
        if (i >= t.size() || t[i] != '=') return std::nullopt;
        ++i;
        skipSpaceAndComments(t, i);
        auto value = readQuoted(t, i);
        if (!value) return std::nullopt;
        skipSpaceAndComments(t, i);
        if (i >= t.size() || t[i] != ';') return std::nullopt;
        ++i;
        table.insert_or_assign(std::move(*key), std::move(*value));
    }
}

std::string preferredLanguage() {
    // The first variable that is set and non-empty decides, even when it names C or POSIX; later
    // variables are not consulted.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            std::string lang = languageFrom(v);
            if (lang == "C" || lang == "POSIX" || lang.empty()) return "en";
            return lang;
        }
    }
    return "en";
}

std::string localizedString(std::string_view key) {
    static std::once_flag once;
    static Table preferred, english;
    // call_once loads the tables once and thread-safely; after that they are only read. preferred
    // stays empty for English.
    std::call_once(once, [] {
        english = loadTable("en");
        const auto lang = preferredLanguage();
        if (lang != "en") preferred = loadTable(lang);
    });
    if (auto it = preferred.find(key); it != preferred.end()) return it->second;
    if (auto it = english.find(key); it != english.end()) return it->second;
    return std::string(key);
}

}  // namespace platform
