#pragma once
// The position of an item (collection views) or a row (table views) in a sectioned list.
// Value; any thread.
#include <compare>
#include <cstddef>
#include <functional>

namespace platform {

struct IndexPath {
    int section = 0;
    int item = 0;

    static IndexPath forItem(int item, int section = 0) { return {section, item}; }
    static IndexPath forRow(int row, int section = 0) { return {section, row}; }
    int row() const { return item; }

    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

struct IndexPathHash {
    std::size_t operator()(const IndexPath& p) const {
        return std::hash<long long>()((static_cast<long long>(p.section) << 32) ^ static_cast<unsigned>(p.item));
    }
};

}  // namespace platform
