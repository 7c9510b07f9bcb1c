#pragma once
// The title search of the catalog grid and the height of its drop-down. Pure functions; any
// thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/data/MainStruct.h"

namespace velmora {

// The items, in their order, whose lower-cased title contains the lower-cased text (Unicode
// case mapping); the empty text matches nothing.
std::vector<MainStruct> titleSearchResults(const std::vector<MainStruct>& shown, std::string_view text);

// The text in small letters (Unicode case mapping).
std::string lowercasedSearchText(std::string_view text);

// The drop-down's height for `count` results: 54 a row on tablet, 48 on phone, at most 5 rows.
double searchResultsHeight(std::size_t count, bool pad);

}  // namespace velmora
