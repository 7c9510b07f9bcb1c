/*
 * Builds the search drop-down: a blurred panel with rounded corners that holds a table of result
 * titles. make() wires the new panel in as its table's data source and delegate; this needs a
 * shared_ptr, so it cannot happen in the constructor. Rows are read from filteredResults by index,
 * and picking a row hands that item to onDismissCompl. The constraints that pin the blur and the
 * table edge to edge are made on the first updateConstraints.
 */
#include "app/catalog/FilteredSearchableDropingDownInterface.h"

#include "app/catalog/ExtendedCustomSearchContentDisplayViewCellComponent.h"
#include "app/catalog/ReusableDataCells_.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"

namespace velmora {

using namespace platform;

std::shared_ptr<FilteredSearchableDropingDownInterface> FilteredSearchableDropingDownInterface::make(
    const Rect& frame) {
    auto dropDown = platform::View::make<FilteredSearchableDropingDownInterface>(frame);
    // Passed as weak pointers: the panel owns the table, so strong references would form a cycle.
    dropDown->resultsTable->setDataSource(std::weak_ptr<TableViewDataSource>(dropDown));
    dropDown->resultsTable->setDelegate(std::weak_ptr<TableViewDelegate>(dropDown));
    return dropDown;
}

FilteredSearchableDropingDownInterface::FilteredSearchableDropingDownInterface(const Rect& frame) : View(frame) {
    setAccessibilityIdentifier("catalog.searchResults");
    setBackgroundColor(Color::clear());
    blur_ = View::make<VisualEffectView>(BlurEffect{BlurEffect::Style::dark});
    blur_->setTranslatesAutoresizingMaskIntoConstraints(false);
    blur_->setClipsToBounds(true);
    // Corners are rounded at 24 on the blur and its content view, and at 22 on the table inside.
    // Both are clipped, so rows never draw past the curve.
    blur_->layer().setCornerRadius(24);
    blur_->layer().setMaskedCorners(CornerMask::all);
    blur_->contentView().setClipsToBounds(true);
    blur_->contentView().layer().setCornerRadius(24);
    blur_->contentView().layer().setMaskedCorners(CornerMask::all);
    addSubview(blur_);

    resultsTable = View::make<TableView>();
    resultsTable->setTranslatesAutoresizingMaskIntoConstraints(false);
    resultsTable->setBackgroundColor(Color::clear());
    resultsTable->setSeparatorStyle(TableViewCellSeparatorStyle::none);
    resultsTable->setRowHeight(Device::current().isPad() ? 80 : 48);
    resultsTable->setClipsToBounds(true);
    resultsTable->layer().setCornerRadius(22);
    resultsTable->layer().setMaskedCorners(CornerMask::all);
    // Registered here so that cellForRowAt can dequeue this row type by its reuse identifier.
    registerReusableCell<ExtendedCustomSearchContentDisplayViewCellComponent>(*resultsTable);
    blur_->contentView().addSubview(resultsTable);
}

int FilteredSearchableDropingDownInterface::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(filteredResults.size());
}

std::shared_ptr<TableViewCell> FilteredSearchableDropingDownInterface::cellForRowAt(TableView& tableView,
                                                                                    const IndexPath& indexPath) {
    auto cell = dequeueReusableCell<ExtendedCustomSearchContentDisplayViewCellComponent>(tableView, indexPath);
    // The index is used directly. The table asks only for rows below the count that
    // numberOfRowsInSection reports from this same vector.
    cell->cellName().setText(std::string(filteredResults[static_cast<std::size_t>(indexPath.item)].title));
    return cell;
}

void FilteredSearchableDropingDownInterface::didSelectRowAt(TableView&, const IndexPath& indexPath) {
    auto row = static_cast<std::size_t>(indexPath.item);
    // The row is checked against the current list, since the list may have been replaced after the
    // table last reloaded. A row beyond the list does nothing.
    if (row < filteredResults.size()) onDismissCompl(filteredResults[row]);
}

// Constraints keep their views weakly, so they are made once the drop-down is owned.
void FilteredSearchableDropingDownInterface::updateConstraints() {
    if (!constraintsMade_) {
        constraintsMade_ = true;
        View& content = blur_->contentView();
        LayoutConstraint::activate({
            blur_->topAnchor().constraintEqualTo(topAnchor()),
            blur_->bottomAnchor().constraintEqualTo(bottomAnchor()),
            blur_->leadingAnchor().constraintEqualTo(leadingAnchor()),
            blur_->trailingAnchor().constraintEqualTo(trailingAnchor()),
            resultsTable->topAnchor().constraintEqualTo(content.topAnchor()),
            resultsTable->bottomAnchor().constraintEqualTo(content.bottomAnchor()),
            resultsTable->leadingAnchor().constraintEqualTo(content.leadingAnchor()),
            resultsTable->trailingAnchor().constraintEqualTo(content.trailingAnchor()),
        });
    }
    View::updateConstraints();
}

}  // namespace velmora
