#pragma once
// CellReusabilityParam: what a cell type of the app's grids and lists tells about itself, its
// reuse identifier, which is the type's own name. Registration and dequeue use it, so the
// identifier is never spelt twice (see ReusableDataCells_.h).
#include <concepts>
#include <string>

namespace velmora {

template <typename Cell>
concept CellReusabilityParam = requires {
    { Cell::reuseIdentifier() } -> std::convertible_to<std::string>;
};

}  // namespace velmora
