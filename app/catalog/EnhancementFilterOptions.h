#pragma once
// The catalog grid's filter, in the order of the filter popover's choices.
namespace velmora {

enum class EnhancementFilterOptions { all = 0, favourites = 1, lastAdded = 2 };

}  // namespace velmora
