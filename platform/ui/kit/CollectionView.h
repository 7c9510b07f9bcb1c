#pragma once
// CollectionView: a scrolling grid of cells laid out by a vertical flow layout. The data
// source answers counts and hands out cells, dequeued by reuse identifier; the delegate
// (also the flow layout's delegate) is told of selection and may answer item sizes, section
// insets and spacings per section. Data source and delegate are held weakly.
// Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/kit/TypedItemListView.h"

namespace platform {

class CollectionView;

class CollectionViewCell : public ReusableCell {
public:
    using ReusableCell::ReusableCell;
};

// A vertical flow layout: items left to right in lines, lines top to bottom. A line with
// several items spreads them to both insets; a line with one item centres it.
class CollectionViewFlowLayout {
public:
    Size itemSize() const { return itemSize_; }
    void setItemSize(Size size) {
        itemSize_ = size;
        invalidate();
    }
    double minimumLineSpacing() const { return lineSpacing_; }
    void setMinimumLineSpacing(double spacing) {
        lineSpacing_ = spacing;
        invalidate();
    }
    double minimumInteritemSpacing() const { return interitemSpacing_; }
    void setMinimumInteritemSpacing(double spacing) {
        interitemSpacing_ = spacing;
        invalidate();
    }
    EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(const EdgeInsets& inset) {
        sectionInset_ = inset;
        invalidate();
    }

    CollectionView* collectionView() const { return collectionView_; }
    void invalidateLayout() { invalidate(); }

private:
    friend class CollectionView;
    void invalidate();
    Size itemSize_{50, 50};
    double lineSpacing_ = 10;
    double interitemSpacing_ = 10;
    EdgeInsets sectionInset_;
    CollectionView* collectionView_ = nullptr;
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView&, const IndexPath& indexPath) = 0;
};

// The delegate and flow-layout delegate: an answer of nothing takes the layout's value.
class CollectionViewDelegateFlowLayout : public ScrollViewDelegate {
public:
    virtual void didSelectItemAt(CollectionView&, const IndexPath&) {}
    virtual std::optional<Size> sizeForItemAt(CollectionView&, CollectionViewFlowLayout&, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> insetForSectionAt(CollectionView&, CollectionViewFlowLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumLineSpacingForSectionAt(CollectionView&, CollectionViewFlowLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacingForSectionAt(CollectionView&, CollectionViewFlowLayout&, int) {
        return std::nullopt;
    }
};
using CollectionViewDelegate = CollectionViewDelegateFlowLayout;

enum class CollectionViewScrollPosition { top, centeredVertically, bottom };

struct CollectionViewProtocol {
    using Cell = CollectionViewCell;
    using DataSource = CollectionViewDataSource;
    using Delegate = CollectionViewDelegateFlowLayout;
    static constexpr const char* cellKind = "collection view cell";
    static constexpr auto numberOfSections = &CollectionViewDataSource::numberOfSections;
    static constexpr auto numberOfItems = &CollectionViewDataSource::numberOfItemsInSection;
    static constexpr auto cellForItem = &CollectionViewDataSource::cellForItemAt;
    static constexpr auto didSelectItem = &CollectionViewDelegateFlowLayout::didSelectItemAt;
};

// setDataSource, setDelegate, registerClass<Cell>(identifier) and dequeueReusableCell come from
// TypedItemListView.
class CollectionView : public TypedItemListView<CollectionView, CollectionViewProtocol> {
public:
    explicit CollectionView(const Rect& frame = {}, std::shared_ptr<CollectionViewFlowLayout> layout =
                                                        std::make_shared<CollectionViewFlowLayout>());

    CollectionViewFlowLayout& collectionViewLayout() const { return *layout_; }

    std::shared_ptr<CollectionViewCell> cellForItemAt(const IndexPath& indexPath) const {
        return typedCellForItem(indexPath);
    }
    void reloadItems(const std::vector<IndexPath>& indexPaths) { reloadItemsAt(indexPaths); }
    void deleteItems(const std::vector<IndexPath>& indexPaths) { deleteItemsAt(indexPaths); }
    void scrollToItem(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated);

protected:
    Layout computeLayout() override;

private:
    std::shared_ptr<CollectionViewFlowLayout> layout_;
};

}  // namespace platform
