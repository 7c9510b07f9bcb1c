#include "platform/ui/kit/TableView.h"

#include <stdexcept>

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
    if (separator_) separator_->setFrame({16, b.height() - 0.5, b.width() - 16, 0.5});
}

TableView::TableView(const Rect& frame) : ItemListView(frame) {}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    delegate_ = delegate;
    ScrollView::setDelegate(std::move(delegate));
}

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    invalidateLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    for (auto& cell : visibleCells())
        if (auto* t = dynamic_cast<TableViewCell*>(cell.get()))
            t->setSeparatorVisible(style != TableViewCellSeparatorStyle::none);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                              const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<TableViewCell>(dequeue(reuseIdentifier, indexPath));
    if (!cell) throw std::logic_error("the class registered for " + reuseIdentifier + " is not a table view cell");
    return cell;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAt(const IndexPath& indexPath) const {
    return std::static_pointer_cast<TableViewCell>(cellForItem(indexPath));
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    auto s = indexPathsForSelectedItems();
    if (s.empty()) return std::nullopt;
    return s.front();
}

int TableView::dataSourceSections() const {
    auto ds = dataSource_.lock();
    return ds ? ds->numberOfSections(const_cast<TableView&>(*this)) : 0;
}

int TableView::dataSourceItems(int section) const {
    auto ds = dataSource_.lock();
    return ds ? ds->numberOfRowsInSection(const_cast<TableView&>(*this), section) : 0;
}

std::shared_ptr<ReusableCell> TableView::dataSourceCell(const IndexPath& indexPath) {
    auto ds = dataSource_.lock();
    return ds ? ds->cellForRowAt(*this, indexPath) : nullptr;
}

void TableView::didSelect(const IndexPath& indexPath) {
    if (auto d = delegate_.lock()) d->didSelectRowAt(*this, indexPath);
}

void TableView::configureCell(ReusableCell& cell, const IndexPath&) {
    if (auto* t = dynamic_cast<TableViewCell*>(&cell))
        t->setSeparatorVisible(separatorStyle_ != TableViewCellSeparatorStyle::none);
}

ItemListView::Layout TableView::computeLayout() {
    Layout out;
    auto d = delegate_.lock();
    double width = bounds().width();
    double y = 0;
    int sections = numberOfSections();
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
    layoutIfNeeded();
    if (auto f = frameForItem(indexPath)) scrollRectToVisible(*f, animated);
}

}  // namespace platform
