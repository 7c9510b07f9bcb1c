#pragma once
// TypedItemListView: what collection views and table views share on top of ItemListView, once,
// for their own cell, data source and delegate types: the weakly held data source and delegate,
// registration of cell classes (checked to be of the list's cell type when compiled), the typed
// dequeue, and the forwarding of counts, cells and selection to the data source and delegate.
//
// `List` is the list view class itself; `Protocol` names its types and the data source's and
// delegate's methods, which take the list view first:
//
//   struct TableViewProtocol {
//       using Cell = TableViewCell;
//       using DataSource = TableViewDataSource;
//       using Delegate = TableViewDelegate;
//       static constexpr const char* cellKind = "table view cell";
//       static constexpr auto numberOfSections = &TableViewDataSource::numberOfSections;
//       static constexpr auto numberOfItems = &TableViewDataSource::numberOfRowsInSection;
//       static constexpr auto cellForItem = &TableViewDataSource::cellForRowAt;
//       static constexpr auto didSelectItem = &TableViewDelegate::didSelectRowAt;
//   };
//   class TableView : public TypedItemListView<TableView, TableViewProtocol> { ... };
//
// Main thread only.
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/ui/kit/ItemListView.h"

namespace platform {

template <typename List, typename Protocol>
class TypedItemListView : public ItemListView {
public:
    using Cell = typename Protocol::Cell;
    using DataSource = typename Protocol::DataSource;
    using Delegate = typename Protocol::Delegate;

    // Both are held weakly; the delegate is also the scroll view's delegate.
    void setDataSource(std::weak_ptr<DataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setDelegate(std::weak_ptr<Delegate> delegate) {
        delegate_ = delegate;
        ScrollView::setDelegate(std::move(delegate));
    }

    // Registers the class of the cells handed out for `reuseIdentifier`.
    template <typename RegisteredCell>
    void registerClass(const std::string& reuseIdentifier) {
        static_assert(std::is_base_of_v<Cell, RegisteredCell>, "a list view registers only its own kind of cell");
        ItemListView::registerClass<RegisteredCell>(reuseIdentifier);
    }
    // A queued cell of that identifier or a new one of the registered class; throws
    // std::logic_error for an identifier nothing was registered for, or whose factory makes
    // another kind of cell.
    std::shared_ptr<Cell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath) {
        auto cell = std::dynamic_pointer_cast<Cell>(dequeue(reuseIdentifier, indexPath));
        if (!cell)
            throw std::logic_error("the class registered for " + reuseIdentifier + " is not a " + Protocol::cellKind);
        return cell;
    }

protected:
    explicit TypedItemListView(const Rect& frame) : ItemListView(frame) {}

    // The cell of an item on screen, else null.
    std::shared_ptr<Cell> typedCellForItem(const IndexPath& indexPath) const {
        return std::static_pointer_cast<Cell>(cellForItem(indexPath));
    }
    // The delegate while it lives, else null.
    std::shared_ptr<Delegate> typedDelegate() const { return delegate_.lock(); }

    int dataSourceSections() const override {
        auto dataSource = dataSource_.lock();
        return dataSource ? ((*dataSource).*Protocol::numberOfSections)(list()) : 0;
    }
    int dataSourceItems(int section) const override {
        auto dataSource = dataSource_.lock();
        return dataSource ? ((*dataSource).*Protocol::numberOfItems)(list(), section) : 0;
    }
    std::shared_ptr<ReusableCell> dataSourceCell(const IndexPath& indexPath) override {
        auto dataSource = dataSource_.lock();
        return dataSource ? ((*dataSource).*Protocol::cellForItem)(list(), indexPath) : nullptr;
    }
    void didSelect(const IndexPath& indexPath) override {
        if (auto d = delegate_.lock()) ((*d).*Protocol::didSelectItem)(list(), indexPath);
    }

private:
    // The data source's methods take the list view as mutable, also from the const counts.
    List& list() const { return const_cast<List&>(static_cast<const List&>(*this)); }

    std::weak_ptr<DataSource> dataSource_;
    std::weak_ptr<Delegate> delegate_;
};

}  // namespace platform
