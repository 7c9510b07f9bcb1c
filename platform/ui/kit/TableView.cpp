/*
 * Builds table cells with an optional text label and separator, and computes the row layout that
 * the generic list view uses to place and reuse cells. computeLayout stacks rows top to bottom in
 * section order at full width. Each row gets a line entry, a frame and an index path, and their
 * sizes come from the fixed row height or the delegate. The separator style is applied to visible
 * cells at once and to every cell passed to configureCell.
 */
#include "platform/ui/kit/TableView.h"

namespace platform {

TableViewCell::TableViewCell(const Rect& frame) : ReusableCell(frame) { setBackgroundColor(Color::white()); }

Label* TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = View::make<Label>();
        contentView()->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_.get();
}

void TableViewCell::setSeparatorVisible(bool visible) {
    if (!separator_) {
        // Hiding a separator that was never made creates nothing.
        if (!visible) return;
        separator_ = View::make<View>();
        separator_->setBackgroundColor(Color::rgba(0.24, 0.24, 0.26, 0.29));
        separator_->setUserInteractionEnabled(false);
        addSubview(separator_);
        setNeedsLayout();
    }
    separator_->setHidden(!visible);
}

void TableViewCell::layoutSubviews() {
    ReusableCell::layoutSubviews();
    Rect b = bounds();
    if (textLabel_) textLabel_->setFrame(b.insetBy(16, 0));
    // A 0.5-point line along the bottom, starting 16 points in from the left.
    if (separator_) separator_->setFrame({16, b.height() - 0.5, b.width() - 16, 0.5});
}

TableView::TableView(const Rect& frame) : TypedItemListView(frame) {}

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    invalidateLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    // Only cells on screen are updated here; the rest get the style through configureCell.
    for (auto& cell : visibleCells())
        if (auto* t = dynamic_cast<TableViewCell*>(cell.get()))
            t->setSeparatorVisible(style != TableViewCellSeparatorStyle::none);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    auto s = indexPathsForSelectedItems();
    if (s.empty()) return std::nullopt;
    return s.front();
}

void TableView::configureCell(ReusableCell& cell, const IndexPath&) {
    if (auto* t = dynamic_cast<TableViewCell*>(&cell))
        t->setSeparatorVisible(separatorStyle_ != TableViewCellSeparatorStyle::none);
}

ItemListView::Layout TableView::computeLayout() {
    Layout out;
    auto d = typedDelegate();
    double width = bounds().width();
    double y = 0;
    int sections = numberOfSections();
    std::size_t total = 0;
    for (int s = 0; s < sections; ++s) total += static_cast<std::size_t>(numberOfItems(s));
    out.lines.reserve(total);
    out.frames.reserve(total);
    out.paths.reserve(total);
    for (int s = 0; s < sections; ++s) {
        int rows = numberOfItems(s);
        for (int r = 0; r < rows; ++r) {
            double h = rowHeight_;
            if (d)
                if (auto v = d->heightForRowAt(*this, {s, r})) h = *v;
            out.lines.push_back({y, y + h, out.frames.size(), 1});
            out.frames.push_back({0, y, width, h});
            out.paths.push_back({s, r});
            y += h;
        }
    }
    out.contentSize = {width, y};
    return out;
}

void TableView::scrollToRow(const IndexPath& indexPath, bool animated) {
    // Lays out first so frameForItem reflects the current rows.
    layoutIfNeeded();
    if (auto f = frameForItem(indexPath)) scrollRectToVisible(*f, animated);
}

}  // namespace platform
