/*
 * Keeps the frame of every item of a sectioned list, from the subclass's layout, and turns the
 * frames that meet the bounds into cells. A layout pass runs ensureLayout, which caches
 * per-section counts from the data source, recomputes the layout when the data or the width
 * changed, and builds section start offsets. updateVisibleCells then sends cells that left into
 * reuse queues and asks dataSourceCell for the ones that entered. reloadData, reloadItemsAt,
 * deleteItemsAt and invalidateLayout only mark state stale and request layout, so the work waits
 * for the next layoutSubviews.
 */
#include "platform/ui/kit/ItemListView.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>

#include "platform/foundation/Log.h"

namespace platform {

ItemListView::ItemListView(const Rect& frame) : ScrollView(frame) {}

ItemListView::~ItemListView() = default;

void ItemListView::registerFactory(const std::string& identifier, CellFactory factory) {
    factories_[identifier] = std::move(factory);
}

void ItemListView::reloadData() {
    // Each cell remembers its place, so an item still shown after the reload gets the same cell
    // back (a touch that began on it before the reload ends on it).
    for (auto& [path, cell] : visible_) {
        enqueue(cell);
        // enqueue clears shownAtReload_, so the place has to be written after it; dequeue later
        // looks for a queued cell whose shownAtReload_ equals the path it is handing out.
        cell->shownAtReload_ = path;
    }
    visible_.clear();
    // The selection is dropped because the reloaded data may no longer hold that path.
    selected_.reset();
    dataValid_ = false;
    layoutValid_ = false;
    setNeedsLayout();
}

void ItemListView::invalidateLayout() {
    layoutValid_ = false;
    setNeedsLayout();
}

int ItemListView::numberOfSections() const {
    // After a layout pass the cached counts_ answer, and a section out of range gives 0; before
    // one, the data source is asked directly.
    if (dataValid_) return static_cast<int>(counts_.size());
    return dataSourceSections();
}

int ItemListView::numberOfItems(int section) const {
    if (dataValid_) return section >= 0 && section < static_cast<int>(counts_.size()) ? counts_[section] : 0;
    return dataSourceItems(section);
}

void ItemListView::ensureLayout() {
    if (!dataValid_) {
        // Negative counts from the data source are clamped to 0, so counts_ and the layout never
        // hold them.
        int sections = std::max(0, dataSourceSections());
        counts_.assign(sections, 0);
        for (int s = 0; s < sections; ++s) counts_[s] = std::max(0, dataSourceItems(s));
        dataValid_ = true;
        // New counts always force a new layout below, even when the width is unchanged.
        layoutValid_ = false;
    }
    // A change of bounds width alone also recomputes the layout.
    if (layoutValid_ && layoutWidth_ == bounds().width()) return;
    layout_ = computeLayout();
    layoutWidth_ = bounds().width();
    layoutValid_ = true;
    // sectionStarts_ holds prefix sums of counts_: counts {3, 0, 2} give starts {0, 3, 3}, so
    // section 2 item 1 sits at frames[4].
    sectionStarts_.assign(counts_.size(), 0);
    std::size_t start = 0;
    for (std::size_t s = 0; s < counts_.size(); ++s) {
        sectionStarts_[s] = start;
        start += static_cast<std::size_t>(counts_[s]);
    }
    setContentSize(layout_.contentSize);
}

std::optional<Rect> ItemListView::frameForItem(const IndexPath& indexPath) const {
    // Any path before a layout pass, or outside the cached counts, gives nothing instead of
    // indexing out of range; the last check covers a layout with fewer frames than counted.
    if (!layoutValid_ || indexPath.section < 0 || indexPath.section >= static_cast<int>(counts_.size()) ||
        indexPath.item < 0 || indexPath.item >= counts_[static_cast<std::size_t>(indexPath.section)])
        return std::nullopt;
    const std::size_t index =
        sectionStarts_[static_cast<std::size_t>(indexPath.section)] + static_cast<std::size_t>(indexPath.item);
    return index < layout_.frames.size() ? std::optional<Rect>(layout_.frames[index]) : std::nullopt;
}

std::optional<IndexPath> ItemListView::indexPathForItem(Point point) const {
    if (!layoutValid_) return std::nullopt;
    auto& lines = layout_.lines;
    // Lines run top to bottom, so lower_bound finds the first line whose maxY is past point.y:
    // with lines [0,44) and [44,88), y = 50 lands on the second. Scanning goes on while a line's
    // minY is not below the point.
    auto it =
        std::lower_bound(lines.begin(), lines.end(), point.y, [](const Line& l, double y) { return l.maxY <= y; });
    for (; it != lines.end() && it->minY <= point.y; ++it)
        for (std::size_t i = it->first; i < it->first + it->count; ++i)
            if (layout_.frames[i].contains(point)) return layout_.paths[i];
    return std::nullopt;
}

std::vector<std::shared_ptr<ReusableCell>> ItemListView::visibleCells() const {
    std::vector<std::shared_ptr<ReusableCell>> out;
    for (auto& [path, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<IndexPath> ItemListView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> out;
    for (auto& [path, cell] : visible_) out.push_back(path);
    return out;
}

std::shared_ptr<ReusableCell> ItemListView::cellForItem(const IndexPath& indexPath) const {
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> ItemListView::indexPathForCell(const View* cell) const {
    // Linear search over the visible cells; a cell that is queued or not on screen gives nothing.
    for (auto& [path, c] : visible_)
        if (c.get() == cell) return path;
    return std::nullopt;
}

int ItemListView::queuedCells() const {
    int n = 0;
    for (auto& [id, q] : queues_) n += static_cast<int>(q.size());
    return n;
}

std::vector<IndexPath> ItemListView::indexPathsForSelectedItems() const {
    return selected_ ? std::vector<IndexPath>{*selected_} : std::vector<IndexPath>{};
}

void ItemListView::selectItem(const std::optional<IndexPath>& indexPath, bool) {
    // Only one item is selected: the old cell, if on screen, is unselected before the new one is
    // marked. Items off screen get their state from placeCell when they appear.
    if (selected_)
        if (auto c = cellForItem(*selected_)) c->setSelected(false);
    selected_ = indexPath;
    if (selected_)
        if (auto c = cellForItem(*selected_)) c->setSelected(true);
}

void ItemListView::deselectItem(const IndexPath& indexPath, bool) {
    // Deselecting a path other than the selected one does nothing.
    if (selected_ != indexPath) return;
    if (auto c = cellForItem(indexPath)) c->setSelected(false);
    selected_.reset();
}

void ItemListView::enqueue(const std::shared_ptr<ReusableCell>& cell) {
    // Queued cells stay in the tree, hidden: their own constraints stay solved, so handing
    // them out again only moves them.
    cell->setHidden(true);
    // The highlight and the reload place are cleared, so a queued cell carries neither into its
    // next use.
    cell->setHighlighted(false);
    cell->shownAtReload_.reset();
    queues_[cell->reuseIdentifier_].push_back(cell);
}

std::shared_ptr<ReusableCell> ItemListView::dequeue(const std::string& identifier, const IndexPath& indexPath) {
    auto fit = factories_.find(identifier);
    // An identifier without a registered factory throws logic_error, so registration must come
    // before the first dequeue.
    if (fit == factories_.end())
        throw std::logic_error("could not dequeue a cell with identifier " + identifier +
                               " - register a class for the identifier first");
    // Before a layout pass the frame falls back to an empty Rect; placeCell sets the real frame
    // afterwards.
    Rect frame = frameForItem(indexPath).value_or(Rect{});
    auto& queue = queues_[identifier];
    std::shared_ptr<ReusableCell> cell;
    if (!queue.empty()) {
        // A queued cell last shown at this path during a reload is preferred; otherwise the most
        // recently queued cell is taken.
        auto same = std::find_if(queue.begin(), queue.end(),
                                 [&](const auto& queued) { return queued->shownAtReload_ == indexPath; });
        if (same == queue.end()) same = std::prev(queue.end());
        cell = *same;
        queue.erase(same);
        cell->shownAtReload_.reset();
        cell->setHidden(false);
        cell->setFrame(frame);
        // prepareForReuse runs after the cell is unhidden and framed, so overrides see its new
        // frame.
        cell->prepareForReuse();
    } else {
        // Only a newly made cell needs its reuse identifier set, and only it counts toward
        // cellsCreated.
        cell = fit->second(frame);
        cell->reuseIdentifier_ = identifier;
        cell->setFrame(frame);
        ++cellsCreated_;
    }
    return cell;
}

void ItemListView::placeCell(const std::shared_ptr<ReusableCell>& cell, const IndexPath& path) {
    // A queued cell stays a subview, so it is added only once; inserting it below the scroll
    // indicator keeps the indicator drawn over the cells.
    if (cell->superview() != this) {
        if (verticalScrollIndicator())
            insertSubviewBelow(cell, verticalScrollIndicator());
        else
            addSubview(cell);
    }
    cell->setHidden(false);
    if (auto f = frameForItem(path)) cell->setFrame(*f);
    // Selection comes from selected_, so a selected item that scrolls back into view shows as
    // selected again.
    cell->setSelected(selected_ == path);
    // configureCell runs after frame and selection are set and before the cell is recorded as
    // visible.
    configureCell(*cell, path);
    visible_[path] = cell;
}

void ItemListView::updateVisibleCells() {
    Rect visibleRect = bounds();
    std::set<IndexPath> wanted;
    auto& lines = layout_.lines;
    // The same band search as indexPathForItem, from the first line whose bottom is below the top
    // of the bounds; the strict < skips a line that starts exactly at the visible bottom. Items
    // are still filtered one by one with intersects.
    auto it = std::lower_bound(lines.begin(), lines.end(), visibleRect.minY(),
                               [](const Line& l, double y) { return l.maxY <= y; });
    for (; it != lines.end() && it->minY < visibleRect.maxY(); ++it)
        for (std::size_t i = it->first; i < it->first + it->count; ++i)
            if (layout_.frames[i].intersects(visibleRect)) wanted.insert(layout_.paths[i]);

    // Cells that left go back to their queues first, so that entering items reuse them.
    for (auto v = visible_.begin(); v != visible_.end();) {
        if (!wanted.count(v->first)) {
            enqueue(v->second);
            v = visible_.erase(v);
        } else {
            // Staying cells are framed again because a new layout may have moved their items.
            if (auto f = frameForItem(v->first)) v->second->setFrame(*f);
            ++v;
        }
    }
    for (const IndexPath& path : wanted) {
        // A path already on screen keeps its cell; a data source that returns null leaves the slot
        // empty and is asked again on the next pass.
        if (visible_.count(path)) continue;
        auto cell = dataSourceCell(path);
        if (!cell) continue;
        placeCell(cell, path);
    }
}

void ItemListView::layoutSubviews() {
    // ensureLayout sets the content size before the ScrollView pass runs, and cells are chosen
    // last, against the bounds that pass leaves.
    ensureLayout();
    ScrollView::layoutSubviews();
    updateVisibleCells();
}

void ItemListView::reloadItemsAt(const std::vector<IndexPath>& indexPaths) {
    dataValid_ = false;
    layoutValid_ = false;
    // Only on-screen cells are queued; the next updateVisibleCells finds their paths missing and
    // asks the data source again, while paths off screen need only the data refresh.
    for (const auto& p : indexPaths) {
        auto it = visible_.find(p);
        if (it == visible_.end()) continue;
        enqueue(it->second);
        visible_.erase(it);
    }
    setNeedsLayout();
}

void ItemListView::deleteItemsAt(const std::vector<IndexPath>& indexPaths) {
    std::vector<IndexPath> deleted = indexPaths;
    std::sort(deleted.begin(), deleted.end());
    // Maps a path from before the delete to its path after it: with (0,1) and (0,3) deleted, (0,4)
    // becomes (0,2) and (0,3) gives nothing; other sections are untouched.
    auto shifted = [&](const IndexPath& p) -> std::optional<IndexPath> {
        int before = 0;
        for (const auto& d : deleted) {
            if (d.section != p.section) continue;
            if (d.item == p.item) return std::nullopt;
            if (d.item < p.item) ++before;
        }
        return IndexPath{p.section, p.item - before};
    };
    std::vector<int> oldCounts = counts_;
    std::map<IndexPath, std::shared_ptr<ReusableCell>> moved;
    // Cells of surviving items are moved to their new paths without asking the data source again;
    // cells of deleted items are queued.
    for (auto& [path, cell] : visible_) {
        if (auto np = shifted(path))
            moved[*np] = cell;
        else
            enqueue(cell);
    }
    visible_ = std::move(moved);
    // A deleted selection is cleared, while a surviving one follows its item.
    if (selected_) selected_ = shifted(*selected_);
    dataValid_ = false;
    layoutValid_ = false;
    // The data source must already hold the smaller list.
    if (!oldCounts.empty()) {
        bool consistent = dataSourceSections() == static_cast<int>(oldCounts.size());
        for (int s = 0; consistent && s < static_cast<int>(oldCounts.size()); ++s) {
            int removed = static_cast<int>(
                std::count_if(deleted.begin(), deleted.end(), [s](const IndexPath& d) { return d.section == s; }));
            consistent = dataSourceItems(s) == oldCounts[s] - removed;
        }
        if (!consistent) {
            log("Invalid update: the number of items after deleting does not match the data source; reloading");
            reloadData();
            return;
        }
    }
    setNeedsLayout();
}

void ItemListView::touchesBegan(const std::vector<Touch>& touches) {
    if (touches.empty()) return;
    // The touch point is taken in the view's own coordinates, the content coordinates that
    // indexPathForItem expects.
    touchDownPath_ = indexPathForItem(touches.front().locationIn(this));
    if (touchDownPath_ && allowsSelection_)
        if (auto c = cellForItem(*touchDownPath_)) c->setHighlighted(true);
}

void ItemListView::touchesEnded(const std::vector<Touch>& touches) {
    auto down = touchDownPath_;
    // Cleared before any early return so the next touch starts fresh.
    touchDownPath_.reset();
    if (!down || touches.empty()) return;
    if (auto c = cellForItem(*down)) c->setHighlighted(false);
    auto up = indexPathForItem(touches.front().locationIn(this));
    // Selection happens only when the finger lifts over the same item it went down on.
    if (!allowsSelection_ || up != down) return;
    // The self() handle is held across selectItem and didSelect, which run subclass code before
    // this method returns.
    auto keep = self();
    selectItem(*down, false);
    didSelect(*down);
}

void ItemListView::touchesCancelled(const std::vector<Touch>&) {
    // A cancelled touch only loses its highlight; nothing is selected.
    if (touchDownPath_)
        if (auto c = cellForItem(*touchDownPath_)) c->setHighlighted(false);
    touchDownPath_.reset();
}

}  // namespace platform
