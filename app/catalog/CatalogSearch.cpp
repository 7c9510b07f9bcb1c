#include "app/catalog/CatalogSearch.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <string>

namespace velmora {

namespace {
std::string lowercased(std::string_view text) {
    // Plain ASCII (most titles) maps byte by byte; anything else takes Unicode case mapping.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string lower(text);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }
    std::unique_ptr<gchar, void (*)(gpointer)> lower(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())),
                                                     g_free);
    return lower ? std::string(lower.get()) : std::string(text);
}
}  // namespace

std::vector<MainStruct> titleSearchResults(const std::vector<MainStruct>& shown, std::string_view text) {
    std::vector<MainStruct> results;
    if (text.empty()) return results;
    std::string needle = lowercased(text);
    for (const auto& item : shown)
        if (lowercased(item.title.view()).find(needle) != std::string::npos) results.push_back(item);
    return results;
}

std::string lowercasedSearchText(std::string_view text) { return lowercased(text); }

double searchResultsHeight(std::size_t count, bool pad) {
    return static_cast<double>(std::min<std::size_t>(count, 5)) * (pad ? 54 : 48);
}

}  // namespace velmora
