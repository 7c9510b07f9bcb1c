#pragma once
// A rectangle that takes part in layout without being a view. The safe-area guide of a view
// is one: its edges sit the view's safeAreaInsets inside the view's edges. Owned by its view.
// Main thread only.
#include <string>

#include "platform/ui/LayoutItem.h"

namespace platform {

class LayoutGuide : public LayoutItem {
public:
    LayoutGuide() = default;
    View* owningView() const { return owningView_; }
    View* owningLayoutView() override { return owningView_; }
    // The guide's frame in its owning view's coordinates, after layout.
    Rect layoutFrame() const;
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

private:
    friend class View;
    View* owningView_ = nullptr;
    std::string identifier_;
};

}  // namespace platform
