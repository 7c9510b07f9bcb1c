/*
 * Case-insensitive title search for the catalog. The search text is lower-cased once, then each
 * item's title is checked for it as a substring. ASCII titles take a byte-wise path and other
 * titles take glib's Unicode lower-casing. The drop-down's height follows from the number of
 * results.
 */
#include "app/catalog/CatalogSearch.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <string>

namespace velmora {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowercased(std::string_view text) {
    // Plain ASCII (most titles) maps byte by byte; anything else takes Unicode case mapping.
    if (isAscii(text)) {
        std::string lower(text);
        for (char& c : lower) c = asciiLower(c);
        return lower;
    }
    // g_utf8_strdown is given the length, so the view need not end in a NUL. The unique_ptr frees
    // the result with g_free, and a null result falls back to the text as given.
    std::unique_ptr<gchar, void (*)(gpointer)> lower(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())),
                                                     g_free);
    return lower ? std::string(lower.get()) : std::string(text);
}

// Whether the lower-cased `title` contains `needle` (already lower-cased). An ASCII title is
// compared in place, without making its lower-cased copy.
bool titleContains(std::string_view title, std::string_view needle) {
    if (!isAscii(title)) return lowercased(title).find(needle) != std::string::npos;
    // Guards the unsigned subtraction below, which would otherwise wrap round when the needle is
    // longer than the title.
    if (needle.size() > title.size()) return false;
    const std::size_t last = title.size() - needle.size();
    for (std::size_t start = 0; start <= last; ++start) {
        if (asciiLower(title[start]) != needle[0]) continue;
        std::size_t i = 1;
        while (i < needle.size() && asciiLower(title[start + i]) == needle[i]) ++i;
        if (i == needle.size()) return true;
    }
    return false;
}

}  // namespace

std::vector<MainStruct> titleSearchResults(const std::vector<MainStruct>& shown, std::string_view text) {
    std::vector<MainStruct> results;
    if (text.empty()) return results;
    const std::string needle = lowercased(text);
    for (const auto& item : shown)
        if (titleContains(item.title.view(), needle)) results.push_back(item);
    return results;
}

std::string lowercasedSearchText(std::string_view text) { return lowercased(text); }

double searchResultsHeight(std::size_t count, bool pad) {
    // For example, 7 results on phone give min(7, 5) × 48 = 240, and 3 results on tablet give 3 ×
    // 54 = 162.
    return static_cast<double>(std::min<std::size_t>(count, 5)) * (pad ? 54 : 48);
}

}  // namespace velmora
