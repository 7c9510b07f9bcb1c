#pragma once
// Told by a catalog card when its heart was tapped: the item's id and its new favourite state.
// The catalog screen implements it; cards hold it weakly.
#include <string>

namespace velmora {

class DetailContentScreenViewCallbackerDelegate {
public:
    virtual ~DetailContentScreenViewCallbackerDelegate() = default;
    virtual void favoriteStatusChanged(const std::string& modId, bool isFavorite) = 0;
};

}  // namespace velmora
