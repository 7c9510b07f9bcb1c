// Collection and table views: only visible cells exist and are reused, flow layout geometry,
// reloading and deleting items, selection by tap.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/CollectionView.h"
#include "platform/ui/kit/TableView.h"
#include "platform/ui/kit/Window.h"

using namespace platform;

namespace {

// Counts prepareForReuse calls across every Cell. It is global because the grid builds cells from
// a frame alone, and SetUp resets it to zero.
int prepared = 0;

class Cell : public CollectionViewCell {
public:
    explicit Cell(const Rect& frame) : CollectionViewCell(frame) {
        title = View::make<Label>();
        addSubview(title);
        title->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The title hangs 9 points below the top and 12 points in from each side; the trailing
        // constant is negative because it points inward.
        LayoutConstraint::activate({
            title->topAnchor().constraintEqualTo(topAnchor(), 9),
            title->leadingAnchor().constraintEqualTo(leadingAnchor(), 12),
            title->trailingAnchor().constraintEqualTo(trailingAnchor(), -12),
        });
    }
    // Clears the title after the base has reset the cell, so a reused cell shows no stale text
    // until cellForItemAt sets the new one.
    void prepareForReuse() override {
        CollectionViewCell::prepareForReuse();
        ++prepared;
        title->setText("");
    }
    std::shared_ptr<Label> title;
};

// The catalog grid's rules: 2 columns on a phone, inter-item gaps counted twice.
class Source : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
public:
    int count = 10000;
    // Every index path the grid asked a cell for, in order, so tests can check which items were
    // fetched.
    std::vector<IndexPath> asked;
    std::optional<IndexPath> selected;
    int numberOfItemsInSection(CollectionView&, int) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& view, const IndexPath& indexPath) override {
        asked.push_back(indexPath);
        auto cell = std::static_pointer_cast<Cell>(view.dequeueReusableCell("Cell", indexPath));
        cell->title->setText("Item " + std::to_string(indexPath.item));
        return cell;
    }
    void didSelectItemAt(CollectionView&, const IndexPath& indexPath) override { selected = indexPath; }
    std::optional<Size> sizeForItemAt(CollectionView& view, CollectionViewFlowLayout& layout,
                                      const IndexPath&) override {
        EdgeInsets in = layout.sectionInset();
        // Two columns after the insets and twice the item spacing. With a 390-wide view, 16-point
        // insets and the 10-point spacing the geometry implies: (390 − (20 + 32)) / 2 = 169 wide,
        // 253.5 high.
        double w = (view.frame().width() - (layout.minimumInteritemSpacing() * 2 + in.left + in.right)) / 2;
        return Size{w, w * 1.5};
    }
};

struct GridFixture : ::testing::Test {
    void SetUp() override {
        RunLoop::main().useVirtualClock();
        prepared = 0;
        window = View::make<Window>(Device::phone());
        grid = View::make<CollectionView>(window->bounds());
        grid->collectionViewLayout().setSectionInset({16, 16, 96, 16});
        grid->registerClass<Cell>("Cell");
        grid->setDataSource(source);
        grid->setDelegate(source);
        // Never adjusting the insets keeps the first line exactly at the 16-point section inset.
        grid->setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior::never);
        window->addSubview(grid);
        // Laying out here fetches the first screenful of cells before any test looks.
        window->layoutIfNeeded();
    }
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<Window> window;
    std::shared_ptr<CollectionView> grid;
};

TEST_F(GridFixture, FlowLayoutGivesTheCatalogGeometry) {
    // 390 wide: items 169 x 253.5, spread to both insets (a 20 gap), lines 10 apart.
    auto f0 = grid->frameForItem({0, 0}), f1 = grid->frameForItem({0, 1}), f2 = grid->frameForItem({0, 2});
    ASSERT_TRUE(f0 && f1 && f2);
    EXPECT_EQ(*f0, Rect(16, 16, 169, 253.5));
    EXPECT_EQ(*f1, Rect(205, 16, 169, 253.5));
    EXPECT_EQ(*f2, Rect(16, 16 + 253.5 + 10, 169, 253.5));
    // 10,000 items in two columns make 5000 lines with 4999 gaps, plus the top and bottom insets.
    EXPECT_DOUBLE_EQ(grid->contentSize().height, 16 + 5000 * 253.5 + 4999 * 10 + 96);
    // An odd last item sits alone in the middle of its line.
    source->count = 3;
    grid->reloadData();
    window->layoutIfNeeded();
    // 195 is the middle of the 390-wide grid.
    EXPECT_DOUBLE_EQ(grid->frameForItem({0, 2})->midX(), 195);
    // Right to left, the first item of a line is on the right.
    grid->setSemanticContentAttribute(SemanticContentAttribute::forceRightToLeft);
    grid->reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(*grid->frameForItem({0, 0}), Rect(205, 16, 169, 253.5));
}

TEST_F(GridFixture, OnlyVisibleCellsExistAndAreReused) {
    auto visible = grid->indexPathsForVisibleItems();
    // 844 high: lines at 16, 279.5, 543, 806.5 are on screen.
    EXPECT_EQ(visible.size(), 8u);
    std::set<IndexPath> asked(source->asked.begin(), source->asked.end());
    EXPECT_EQ(asked, std::set<IndexPath>(visible.begin(), visible.end()));
    // One cell was made for each visible item and no more.
    EXPECT_EQ(grid->cellsCreated(), 8);
    // The cells' own constraints are solved inside them.
    auto cell = std::static_pointer_cast<Cell>(grid->cellForItem({0, 1}));
    EXPECT_EQ(cell->title->frame().origin, Point(12, 9));
    EXPECT_EQ(cell->title->text(), "Item 1");

    for (int i = 0; i < 400; ++i) {
        grid->scrollBy(0, 37);
        window->layoutIfNeeded();
        // After each step every visible cell still overlaps the grid's bounds, so off-screen cells
        // have been put back for reuse.
        for (auto& c : grid->visibleCells()) ASSERT_TRUE(c->frame().intersects(grid->bounds()));
    }
    // Scrolling 14,800 points made no more cells than fit at once plus one line.
    EXPECT_LE(grid->cellsCreated(), 10);
    // Far more than 100 reuses show that cells were recycled rather than made.
    EXPECT_GT(prepared, 100);
    for (auto& p : grid->indexPathsForVisibleItems()) {
        auto c = std::static_pointer_cast<Cell>(grid->cellForItem(p));
        // Reused cells carry the title of the item they now show, not of an earlier one.
        EXPECT_EQ(c->title->text(), "Item " + std::to_string(p.item));
    }
    // Item 0 is thousands of points off screen, so it has no cell.
    EXPECT_EQ(grid->cellForItem({0, 0}), nullptr);
}

TEST_F(GridFixture, ReloadAndDeleteAskOnlyForWhatChanged) {
    source->asked.clear();
    grid->reloadItems({{0, 3}});
    window->layoutIfNeeded();
    // Reloading one item refetches only that item.
    EXPECT_EQ(source->asked, (std::vector<IndexPath>{IndexPath{0, 3}}));

    auto third = grid->cellForItem({0, 2});
    source->asked.clear();
    // The source's count drops before deleteItems, so it agrees with the grid's count after the
    // deletion.
    source->count -= 1;
    grid->deleteItems({{0, 1}});
    window->layoutIfNeeded();
    // Item 2 moved up into position 1 with its cell; only the line's new last item is asked for.
    EXPECT_EQ(grid->cellForItem({0, 1}), third);
    // Items 0 to 7 are on screen. After deleting item 1 the rest shift down one, and the item now
    // at 7 is the only one without a cell.
    EXPECT_EQ(source->asked, (std::vector<IndexPath>{IndexPath{0, 7}}));
    EXPECT_EQ(grid->numberOfItems(0), 9999);
}

TEST_F(GridFixture, TapSelectsAnItemAndADragDoesNot) {
    auto f = *grid->frameForItem({0, 3});
    // A null target converts to window coordinates, which sendTouch expects.
    Point p = grid->convertPointTo(f.center(), nullptr);
    window->sendTouch(Window::TouchPhase::began, p);
    window->sendTouch(Window::TouchPhase::ended, p);
    ASSERT_TRUE(source->selected);
    EXPECT_EQ(*source->selected, (IndexPath{0, 3}));
    EXPECT_TRUE(grid->cellForItem({0, 3})->isSelected());

    source->selected.reset();
    window->sendTouch(Window::TouchPhase::began, p);
    window->sendTouch(Window::TouchPhase::moved, {p.x, p.y - 60});
    window->sendTouch(Window::TouchPhase::ended, {p.x, p.y - 60});
    EXPECT_FALSE(source->selected);
    // A 60-point upward drag scrolls the content by 60 instead of selecting.
    EXPECT_DOUBLE_EQ(grid->contentOffset().y, 60);
}

// A cell with a button over its top, counting the button's taps.
struct Taps {
    int count = 0;
    void tapped() { ++count; }
};
// Global because cells are built by the grid from a frame alone; every ButtonCell's button reports
// here.
Taps cellButtonTaps;

class ButtonCell : public CollectionViewCell {
public:
    explicit ButtonCell(const Rect& frame) : CollectionViewCell(frame) {
        button = Button::make();
        // 100 × 100 from the cell's origin, so a touch at origin + 50 lands on the button.
        button->setFrame({0, 0, 100, 100});
        contentView()->addSubview(button);
        button->addTarget(&cellButtonTaps, &Taps::tapped, ControlEvent::touchUpInside);
    }
    std::shared_ptr<Button> button;
};

class ButtonSource : public CollectionViewDataSource {
public:
    int numberOfItemsInSection(CollectionView&, int) override { return 40; }
    std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& view, const IndexPath& indexPath) override {
        return view.dequeueReusableCell("ButtonCell", indexPath);
    }
};

// A reload between touch-down and touch-up must keep the touched cell where it is, so its button
// still gets the release. Three tapped items give three taps.
TEST_F(GridFixture, AReloadBetweenTouchDownAndUpKeepsTheTouchedCellAndItsButtonsTap) {
    auto buttons = std::make_shared<ButtonSource>();
    grid->registerClass<ButtonCell>("ButtonCell");
    // Only the data source is swapped; the fixture's source remains the delegate, so items keep
    // the 169 × 253.5 size.
    grid->setDataSource(buttons);
    grid->reloadData();
    window->layoutIfNeeded();
    cellButtonTaps.count = 0;
    for (int item : {0, 3, 5}) {
        auto before = grid->cellForItem({0, item});
        ASSERT_TRUE(before);
        Point p = grid->convertPointTo(
            Point{grid->frameForItem({0, item})->origin.x + 50, grid->frameForItem({0, item})->origin.y + 50}, nullptr);
        window->sendTouch(Window::TouchPhase::began, p);
        grid->reloadData();
        window->layoutIfNeeded();
        EXPECT_EQ(grid->cellForItem({0, item}), before) << "item " << item;
        window->sendTouch(Window::TouchPhase::ended, p);
    }
    EXPECT_EQ(cellButtonTaps.count, 3);
}

TEST_F(GridFixture, DequeueOfAnUnregisteredIdentifierThrows) {
    // Dequeuing an identifier with no registered class is a logic error, not an empty cell.
    EXPECT_THROW(grid->dequeueReusableCell("Nope", {0, 0}), std::logic_error);
}

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    std::optional<IndexPath> selected;
    // 50 rows of 48 points give 2400 points of content.
    int numberOfRowsInSection(TableView&, int) override { return 50; }
    std::shared_ptr<TableViewCell> cellForRowAt(TableView& view, const IndexPath& indexPath) override {
        auto cell = view.dequeueReusableCell("Row", indexPath);
        cell->textLabel()->setText("Row " + std::to_string(indexPath.row()));
        return cell;
    }
    void didSelectRowAt(TableView&, const IndexPath& indexPath) override { selected = indexPath; }
};

TEST(TableView, RowsAtTheirHeightWithoutSeparatorsAndSelection) {
    RunLoop::main().useVirtualClock();
    auto window = View::make<Window>(Device::phone());
    auto rows = std::make_shared<Rows>();
    auto table = View::make<TableView>(Rect{0, 100, 390, 240});
    table->setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior::never);
    table->setRowHeight(48);
    table->setSeparatorStyle(TableViewCellSeparatorStyle::none);
    table->registerClass<TableViewCell>("Row");
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    window->layoutIfNeeded();
    // The 240-point-high table shows 240 / 48 = 5 rows.
    EXPECT_EQ(table->visibleCells().size(), 5u);
    EXPECT_EQ(table->cellForRowAt({0, 2})->frame(), Rect(0, 96, 390, 48));
    EXPECT_DOUBLE_EQ(table->contentSize().height, 50 * 48);
    // Window y 254 is 154 inside the table, which falls in row 3 (144 to 192).
    window->sendTouch(Window::TouchPhase::began, {100, 100 + 48 * 3 + 10});
    window->sendTouch(Window::TouchPhase::ended, {100, 100 + 48 * 3 + 10});
    ASSERT_TRUE(rows->selected);
    EXPECT_EQ(rows->selected->row(), 3);
    EXPECT_EQ(table->indexPathForSelectedRow(), rows->selected);
}

// What both list views share: a factory that makes the other kind of cell is refused at the
// dequeue, and the data source is held weakly (gone, the list has nothing to show).
TEST(ListViews, RefuseOtherKindsOfCellAndHoldTheirDataSourceWeakly) {
    RunLoop::main().useVirtualClock();
    auto grid = View::make<CollectionView>(Rect{0, 0, 390, 400});
    // The factories are deliberately crossed: a table cell for the grid and a collection cell for
    // the table.
    grid->registerFactory("Row", [](const Rect& frame) { return View::make<TableViewCell>(frame); });
    auto table = View::make<TableView>(Rect{0, 0, 390, 400});
    table->registerFactory("Cell", [](const Rect& frame) { return View::make<Cell>(frame); });
    // Returns the message of the logic error a dequeue throws, or "accepted" if it throws nothing.
    auto refusal = [](const std::function<void()>& dequeue) {
        try {
            dequeue();
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refusal([&] {
                  grid->dequeueReusableCell("Row", {0, 0});
              }),
              "the class registered for Row is not a collection view cell");
    EXPECT_EQ(refusal([&] {
                  table->dequeueReusableCell("Cell", {0, 0});
              }),
              "the class registered for Cell is not a table view cell");

    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    EXPECT_EQ(table->numberOfRows(0), 50);
    // The table holds its data source weakly, so once the last strong pointer is gone it reports
    // no sections and no rows.
    rows.reset();
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 0);
    EXPECT_EQ(table->numberOfRows(0), 0);
}

}  // namespace
