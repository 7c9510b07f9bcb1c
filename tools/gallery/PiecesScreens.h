#pragma once
// The catalog's building blocks on screens of their own, for the gallery's pages and for UI
// flows (the app "pieces": velmora-gallery --app pieces, or a flow with appId: pieces).
//
// CatalogPiecesScreen: the top bar with its search field, drop-down and filter popover over a
// grid of catalog cards made from sample items; a status line tells what the pieces reported
// (heart taps, a picked result, filter choices, Cancel). DownloadButtonScreen: the download
// status button; each tap moves it to the next state (ready, downloading, done, failed).
#include <memory>
#include <string>
#include <vector>

#include "app/catalog/CollectionScreenTopBar.h"
#include "app/catalog/CollectionViewControllerableViewImplementProtocol.h"
#include "app/catalog/DetailContentScreenViewCallbackerDelegate.h"
#include "app/catalog/FilteredSearchableDropingDownInterface.h"
#include "app/catalog/PopoverFilterFramedViewHandlerIMP.h"
#include "app/data/MainStruct.h"
#include "app/detail/DownloadStatecButton.h"
#include "platform/host/Host.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/CollectionView.h"
#include "platform/ui/kit/TextField.h"
#include "platform/ui/kit/ViewController.h"

namespace gallery {

// Eleven sample items: pictures on most, favourites and last-added on some, one long title.
// Searches: "track" finds seven titles, "y" five, "rally" two, "drift" one.
std::vector<velmora::MainStruct> sampleItems();

class CatalogPiecesScreen : public platform::ViewController,
                            public velmora::CollectionViewControllerableViewImplementProtocol,
                            public velmora::DetailContentScreenViewCallbackerDelegate,
                            public platform::CollectionViewDataSource,
                            public platform::CollectionViewDelegateFlowLayout,
                            public platform::TextFieldDelegate {
public:
    CatalogPiecesScreen();
    void viewDidLoad() override;

    // CollectionViewControllerableViewImplementProtocol
    platform::View* rootView() override { return view(); }
    platform::Rect collectionViewFrame() override;
    velmora::EnhancementFilterOptions filterApplied() const override { return filter_; }
    void setFilterApplied(velmora::EnhancementFilterOptions filter) override { filter_ = filter; }
    void applyFilterAndReload() override;
    velmora::CollectionScreenTopBar* tobBarScreenView() override { return topBar_.get(); }

    // DetailContentScreenViewCallbackerDelegate
    void favoriteStatusChanged(const std::string& modId, bool isFavorite) override;

    int numberOfItemsInSection(platform::CollectionView&, int) override { return static_cast<int>(shown_.size()); }
    std::shared_ptr<platform::CollectionViewCell> cellForItemAt(platform::CollectionView& view,
                                                                const platform::IndexPath& indexPath) override;
    std::optional<platform::Size> sizeForItemAt(platform::CollectionView& view,
                                                platform::CollectionViewFlowLayout& layout,
                                                const platform::IndexPath&) override;
    bool shouldChangeCharactersIn(platform::TextField& field, platform::TextRange range,
                                  const std::string& replacement) override;

    // For the gallery's pages: search mode with `text` typed, as a person would leave it.
    void showSearch(const std::string& text);
    velmora::PopoverFilterFramedViewHandlerIMP& popoverHandler() { return *handler_; }
    platform::CollectionView& grid() { return *grid_; }

private:
    void updateSearchResults(const std::string& text);
    void setStatus(const std::string& text);

    std::vector<velmora::MainStruct> items_;
    std::vector<velmora::MainStruct> shown_;
    velmora::EnhancementFilterOptions filter_ = velmora::EnhancementFilterOptions::all;
    std::shared_ptr<velmora::CollectionScreenTopBar> topBar_;
    std::shared_ptr<velmora::FilteredSearchableDropingDownInterface> dropDown_;
    platform::LayoutConstraintPtr dropDownHeight_;
    std::shared_ptr<platform::CollectionView> grid_;
    std::shared_ptr<velmora::PopoverFilterFramedViewHandlerIMP> handler_;
    std::shared_ptr<platform::Label> status_;
};

class DownloadButtonScreen : public platform::ViewController {
public:
    DownloadButtonScreen();
    void viewDidLoad() override;
    // Moves the button to `state` as its owner does: timer stopped, appearance cross-dissolved.
    void show(velmora::CommonBasiclyButtonButtonType state);
    velmora::DownloadStatecButton& button() { return *button_; }

private:
    void tapped();
    std::shared_ptr<velmora::DownloadStatecButton> button_;
    std::shared_ptr<platform::Label> status_;
};

// The app of both screens in a tab bar ("pieces").
platform::AppDefinition piecesApp();

}  // namespace gallery
