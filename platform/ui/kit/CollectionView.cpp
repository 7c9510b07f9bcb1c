/*
 * Lays out collection view items in a vertical flow and scrolls to them. computeLayout walks the
 * sections in order. For each section it takes the inset and spacings from the delegate when it
 * answers, and from the flow layout otherwise. It packs item sizes greedily into lines and returns
 * frames, index paths, line records and content size together. scrollToItem reads those frames
 * back through frameForItem.
 */
#include "platform/ui/kit/CollectionView.h"

#include <algorithm>

namespace platform {

void CollectionViewFlowLayout::invalidate() {
    // Every layout setter reaches the view through here, passing an empty index path list; nothing
    // happens while no view is attached.
    if (collectionView_) collectionView_->reloadItems({});
}

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : TypedItemListView(frame), layout_(std::move(layout)) {
    // Gives the layout its back pointer so invalidate() can reach this view.
    layout_->collectionView_ = this;
}

ItemListView::Layout CollectionView::computeLayout() {
    Layout out;
    auto d = typedDelegate();
    double width = bounds().width();
    double y = 0;
    int sections = numberOfSections();
    std::size_t total = 0;
    // Counted first only so the frame and path vectors are reserved once.
    for (int s = 0; s < sections; ++s) total += static_cast<std::size_t>(numberOfItems(s));
    out.frames.reserve(total);
    out.paths.reserve(total);
    for (int s = 0; s < sections; ++s) {
        EdgeInsets inset = layout_->sectionInset();
        double lineSpacing = layout_->minimumLineSpacing();
        double itemSpacing = layout_->minimumInteritemSpacing();
        if (d) {
            if (auto v = d->insetForSectionAt(*this, *layout_, s)) inset = *v;
            if (auto v = d->minimumLineSpacingForSectionAt(*this, *layout_, s)) lineSpacing = *v;
            if (auto v = d->minimumInteritemSpacingForSectionAt(*this, *layout_, s)) itemSpacing = *v;
        }
        int count = numberOfItems(s);
        // Top and bottom insets are added even for a section with no items.
        y += inset.top;
        double available = width - inset.left - inset.right;
        std::vector<Size> sizes(count);
        for (int i = 0; i < count; ++i) {
            std::optional<Size> size;
            if (d) size = d->sizeForItemAt(*this, *layout_, {s, i});
            sizes[i] = size.value_or(layout_->itemSize());
        }
        int i = 0;
        bool firstLine = true;
        while (i < count) {
            // Fill a line: at least one item, then as many as fit with the minimum spacing.
            int first = i;
            // The first item always opens a line, even if it is wider than the available width;
            // alone on its line it is then centred and overhangs both insets equally.
            double used = sizes[i].width;
            double height = sizes[i].height;
            ++i;
            // The 1e-6 tolerance lets an exact fit survive floating-point rounding. Example: width
            // 320, spacing 10 and items 100 wide give 100 + 10 + 100 + 10 + 100 = 320, so three
            // fit and a fourth starts the next line.
            while (i < count && used + itemSpacing + sizes[i].width <= available + 1e-6) {
                used += itemSpacing + sizes[i].width;
                height = std::max(height, sizes[i].height);
                ++i;
            }
            if (!firstLine) y += lineSpacing;
            firstLine = false;
            int n = i - first;
            double gap = itemSpacing;
            double x = inset.left;
            // Continuing the example, the lone fourth item sits at x = (320 - 100) / 2 = 110.
            if (n == 1) {
                x = inset.left + (available - sizes[first].width) / 2;
            } else {
                double widths = used - itemSpacing * (n - 1);
                // Leftover width is shared between the gaps so the line reaches both insets. Three
                // 100-wide items in 320 give a gap of (320 - 300) / 2 = 10; two would give 120.
                gap = (available - widths) / (n - 1);
            }
            // Records the line's vertical span and the index of its first frame, taken before its
            // frames are pushed.
            Line line{y, y + height, out.frames.size(), static_cast<std::size_t>(n)};
            for (int k = first; k < i; ++k) {
                Size sz = sizes[k];
                // Shorter items are centred vertically within the line's tallest height.
                out.frames.push_back({x, y + (height - sz.height) / 2, sz.width, sz.height});
                out.paths.push_back({s, k});
                x += sz.width + gap;
            }
            out.lines.push_back(line);
            y += height;
        }
        y += inset.bottom;
    }
    // Right-to-left layouts fill lines from the right.
    if (effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::rightToLeft)
        for (auto& f : out.frames) f = {width - f.maxX(), f.y(), f.width(), f.height()};
    // Content is exactly as wide as the bounds; its height is y after the last section's bottom
    // inset.
    out.contentSize = {width, y};
    return out;
}

void CollectionView::scrollToItem(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated) {
    // Lays out first so frameForItem reads current frames; an index path with no frame leaves the
    // offset unchanged.
    layoutIfNeeded();
    auto frame = frameForItem(indexPath);
    if (!frame) return;
    EdgeInsets e = adjustedContentInset();
    double h = bounds().height();
    // Top puts the item's top just under the top inset, and bottom puts its bottom just above the
    // bottom inset. For example, minY 500, maxY 600, height 400 and zero insets give 200 for
    // bottom.
    double y = frame->minY() - e.top;
    if (position == CollectionViewScrollPosition::centeredVertically)
        y = frame->midY() - h / 2;
    else if (position == CollectionViewScrollPosition::bottom)
        y = frame->maxY() - h + e.bottom;
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // Clamping keeps the offset within the scrollable range, so items near either end stop short
    // of the requested position; x is kept as it is.
    setContentOffset({contentOffset().x, std::clamp(y, lo.y, hi.y)}, animated);
}

}  // namespace platform
