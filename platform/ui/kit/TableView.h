/*
 * Declares the table cell, the data-source and delegate interfaces, and the table view that builds
 * on the generic TypedItemListView. TableViewProtocol hands that template the cell, data-source
 * and delegate types, plus member pointers for counting sections and items, making cells and
 * reporting selection. The row-named methods pass straight through to the generic item methods.
 * Heights come from rowHeight_ unless the delegate returns one for a row.
 */
#pragma once
// TableView: a scrolling list of full-width rows, with a fixed row height or heights from the
// delegate, cells dequeued by reuse identifier, optional separators and selection. Data source
// and delegate are held weakly. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/kit/TypedItemListView.h"

namespace platform {

class TableView;

class TableViewCell : public ReusableCell {
public:
    explicit TableViewCell(const Rect& frame = {});
    // A label filling the content view, made on first use.
    Label* textLabel();
    void setSeparatorVisible(bool visible);
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<View> separator_;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // Without an override a table has one section.
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAt(TableView&, const IndexPath& indexPath) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void didSelectRowAt(TableView&, const IndexPath&) {}
    // nullopt means the row uses rowHeight().
    virtual std::optional<double> heightForRowAt(TableView&, const IndexPath&) { return std::nullopt; }
};

enum class TableViewCellSeparatorStyle { none, singleLine };

struct TableViewProtocol {
    using Cell = TableViewCell;
    using DataSource = TableViewDataSource;
    using Delegate = TableViewDelegate;
    // Text label for this kind of cell, used by the generic list view.
    static constexpr const char* cellKind = "table view cell";
    // Member pointers the template calls on the data source and the delegate.
    static constexpr auto numberOfSections = &TableViewDataSource::numberOfSections;
    static constexpr auto numberOfItems = &TableViewDataSource::numberOfRowsInSection;
    static constexpr auto cellForItem = &TableViewDataSource::cellForRowAt;
    static constexpr auto didSelectItem = &TableViewDelegate::didSelectRowAt;
};

// setDataSource, setDelegate, registerClass<Cell>(identifier) and dequeueReusableCell come from
// TypedItemListView.
class TableView : public TypedItemListView<TableView, TableViewProtocol> {
public:
    explicit TableView(const Rect& frame = {});

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);

    int numberOfRows(int section) const { return numberOfItems(section); }
    std::shared_ptr<TableViewCell> cellForRowAt(const IndexPath& indexPath) const {
        return typedCellForItem(indexPath);
    }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    void selectRow(const std::optional<IndexPath>& indexPath, bool animated) { selectItem(indexPath, animated); }
    void deselectRow(const IndexPath& indexPath, bool animated) { deselectItem(indexPath, animated); }
    void reloadRows(const std::vector<IndexPath>& indexPaths) { reloadItemsAt(indexPaths); }
    void deleteRows(const std::vector<IndexPath>& indexPaths) { deleteItemsAt(indexPaths); }
    void scrollToRow(const IndexPath& indexPath, bool animated);

protected:
    Layout computeLayout() override;
    void configureCell(ReusableCell& cell, const IndexPath& indexPath) override;

private:
    // Default row height, in points.
    double rowHeight_ = 44;
    // Separators are shown unless the style is set to none.
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::singleLine;
};

}  // namespace platform
