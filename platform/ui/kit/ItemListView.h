#pragma once
// ItemListView: the machinery shared by collection views and table views. It keeps the frame
// of every item (from the subclass's layout), and only the cells whose frames meet the visible
// bounds exist as subviews; a cell that scrolls away goes into the queue of its reuse
// identifier and is handed out again from there, so however long the list, the cells ever
// made are about those that fit on screen at once. Cells for index paths are asked of the
// data source only when they come on screen. Taps on cells select items.
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/kit/IndexPath.h"
#include "platform/ui/kit/ReusableCell.h"
#include "platform/ui/kit/ScrollView.h"

namespace platform {

class ItemListView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<ReusableCell>(const Rect& frame)>;

    explicit ItemListView(const Rect& frame = {});
    ~ItemListView() override;

    // Registers the class of the cells handed out for `identifier`.
    template <typename Cell>
    void registerClass(const std::string& identifier) {
        registerFactory(identifier, [](const Rect& frame) { return View::make<Cell>(frame); });
    }
    void registerFactory(const std::string& identifier, CellFactory factory);

    // All items are asked again of the data source when next laid out.
    void reloadData();
    int numberOfSections() const;
    int numberOfItems(int section) const;

    // The cells on screen and their index paths (in index-path order).
    std::vector<std::shared_ptr<ReusableCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    // The cell of an item when it is on screen, else null.
    std::shared_ptr<ReusableCell> cellForItem(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const View* cell) const;
    // The item under a point in the list's (content) coordinates.
    std::optional<IndexPath> indexPathForItem(Point point) const;
    // The item's frame in content coordinates (after a layout pass), or nothing.
    std::optional<Rect> frameForItem(const IndexPath& indexPath) const;

    // Selection (single).
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    std::vector<IndexPath> indexPathsForSelectedItems() const;
    void selectItem(const std::optional<IndexPath>& indexPath, bool animated);
    void deselectItem(const IndexPath& indexPath, bool animated);

    // How many cells were ever made (each registered class counted together).
    int cellsCreated() const { return cellsCreated_; }
    // How many cells wait in the reuse queues.
    int queuedCells() const;

    void layoutSubviews() override;
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void touchesCancelled(const std::vector<Touch>& touches) override;

protected:
    // A line of items that share a vertical band (a row of a grid, one table row).
    struct Line {
        double minY = 0;
        double maxY = 0;
        std::size_t first = 0;  // index into frames_
        std::size_t count = 0;
    };
    // Every item of every section, in item order, section by section.
    struct Layout {
        std::vector<Rect> frames;      // in item order, section by section
        std::vector<IndexPath> paths;  // same order
        std::vector<Line> lines;       // top to bottom
        Size contentSize;
    };
    // The subclass computes every item's frame for the current data and width.
    virtual Layout computeLayout() = 0;
    virtual int dataSourceSections() const = 0;
    virtual int dataSourceItems(int section) const = 0;
    // The subclass asks its data source for the cell of an item (which dequeues it).
    virtual std::shared_ptr<ReusableCell> dataSourceCell(const IndexPath& indexPath) = 0;
    virtual void didSelect(const IndexPath&) {}
    // Gives a cell a clean state after it leaves the screen; table views hide separators etc.
    virtual void configureCell(ReusableCell&, const IndexPath&) {}

    // For the subclass's dequeue: a queued cell of `identifier` (prepared for reuse) or a new one.
    std::shared_ptr<ReusableCell> dequeue(const std::string& identifier, const IndexPath& indexPath);
    // The layout must be computed again (sizes changed).
    void invalidateLayout();
    // Data changed for some items: their cells are asked for again.
    void reloadItemsAt(const std::vector<IndexPath>& indexPaths);
    // Items were removed from the data: cells of other items move to their new paths.
    void deleteItemsAt(const std::vector<IndexPath>& indexPaths);

private:
    void ensureLayout();
    void updateVisibleCells();
    void enqueue(const std::shared_ptr<ReusableCell>& cell);
    void placeCell(const std::shared_ptr<ReusableCell>& cell, const IndexPath& path);

    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<ReusableCell>>> queues_;
    std::map<IndexPath, std::shared_ptr<ReusableCell>> visible_;
    Layout layout_;
    std::vector<int> counts_;
    // Where each section's items start in layout_ (its items follow in order, all of them).
    std::vector<std::size_t> sectionStarts_;
    bool layoutValid_ = false;
    bool dataValid_ = false;
    double layoutWidth_ = -1;
    bool allowsSelection_ = true;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> touchDownPath_;
    int cellsCreated_ = 0;
};

}  // namespace platform
