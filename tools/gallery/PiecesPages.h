#pragma once
// The gallery's pages of the catalog's building blocks: the catalog card in its states, the
// top bar in both modes, the search drop-down with 1, 5 and 7 results, the filter popover open
// on each choice (and placed for right-to-left), the download button in each state and dot phase.
#include <vector>

#include "tools/gallery/GalleryPages.h"

namespace gallery {

std::vector<Page> piecesPages();

}  // namespace gallery
