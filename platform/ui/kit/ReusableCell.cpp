/*
 * Gives each cell a content view that fills it, plus selection and highlight flags that
 * prepareForReuse clears.
 */
#include "platform/ui/kit/ReusableCell.h"

namespace platform {

ReusableCell::ReusableCell(const Rect& frame) : View(frame) {
    contentView_ = View::make<View>(Rect{{0, 0}, frame.size});
    // The autoresizing mask and the reset in layoutSubviews keep the content view matching the
    // cell's bounds.
    contentView_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    addSubview(contentView_);
}

void ReusableCell::setSelected(bool selected) { selected_ = selected; }

void ReusableCell::setHighlighted(bool highlighted) { highlighted_ = highlighted; }

void ReusableCell::prepareForReuse() {
    // The flags are reset directly, so overridden setSelected and setHighlighted are not called
    // here.
    selected_ = false;
    highlighted_ = false;
}

void ReusableCell::layoutSubviews() {
    View::layoutSubviews();
    contentView_->setFrame(bounds());
}

}  // namespace platform
