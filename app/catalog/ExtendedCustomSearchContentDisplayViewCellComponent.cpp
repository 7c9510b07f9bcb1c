/*
 * A row of the search drop-down: one clear-backed label for a title, in a font of size 32 on
 * tablet and 16 on phone. The label is pinned to the cell's content view on the first
 * updateConstraints.
 */
#include "app/catalog/ExtendedCustomSearchContentDisplayViewCellComponent.h"

#include "app/shell/AppColors.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"

namespace velmora {

using namespace platform;

ExtendedCustomSearchContentDisplayViewCellComponent::ExtendedCustomSearchContentDisplayViewCellComponent(
    const Rect& frame)
    : TableViewCell(frame) {
    // Both the cell and its content view are cleared, so the blurred panel behind the table shows
    // through every row.
    setBackgroundColor(Color::clear());
    contentView()->setBackgroundColor(Color::clear());
    cellName_ = View::make<Label>();
    cellName_->setTextColor(primaryText());
    cellName_->setFont(Font::named("TitilliumWeb-Regular", Device::current().isPad() ? 32 : 16));
    cellName_->setNumberOfLines(1);
    cellName_->setLineBreakMode(LineBreakMode::byTruncatingTail);
    cellName_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(cellName_);
}

// Constraints keep their views weakly, so they are made once the cell is owned.
void ExtendedCustomSearchContentDisplayViewCellComponent::updateConstraints() {
    if (!constraintsMade_) {
        constraintsMade_ = true;
        View& content = *contentView();
        // No bottom or height constraint is made, so the row's height is left to the table.
        LayoutConstraint::activate({
            cellName_->topAnchor().constraintEqualTo(content.topAnchor(), Device::current().isPad() ? 16 : 10),
            cellName_->leadingAnchor().constraintEqualTo(content.leadingAnchor(), 16),
            cellName_->trailingAnchor().constraintEqualTo(content.trailingAnchor(), -2),
        });
    }
    TableViewCell::updateConstraints();
}

}  // namespace velmora
