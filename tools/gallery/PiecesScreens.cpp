/*
 * Puts the catalog's building blocks on screens of their own, fed with sample data.
 * CatalogPiecesScreen owns the sample items and a filtered copy, shown_. The grid reads shown_ for
 * its count and cells, and the search reads it for matches. applyFilterAndReload rebuilds shown_
 * from items_. The screen acts as data source, layout delegate, text-field delegate,
 * filter-popover host and favourite delegate, and writes each event to a status line above the tab
 * bar. DownloadButtonScreen moves one button to the next of its four states on each tap. piecesApp
 * puts both screens in a tab bar inside a window.
 */
#include "tools/gallery/PiecesScreens.h"

#include <cairo.h>

#include <cmath>

#include "app/catalog/CatalogSearch.h"
#include "app/catalog/ReusableCollectionCellForBasicMainStructes.h"
#include "app/catalog/ReusableDataCells_.h"
#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/LayoutHelpers.h"
#include "platform/ui/kit/Responder.h"
#include "platform/ui/kit/TabBarController.h"
#include "platform/ui/kit/Utf16.h"
#include "platform/ui/kit/Window.h"

using namespace platform;
using velmora::CommonBasiclyButtonButtonType;
using velmora::EnhancementFilterOptions;
using velmora::MainStruct;

namespace gallery {

namespace {

bool isPad() { return Device::current().isPad(); }

// A preview picture drawn here: a sky of the item's hue over a dark hill line, as PNG bytes.
Data picture(double hue) {
    const int w = 320, h = 200;
    Bitmap bitmap(w, h);
    cairo_t* cr = cairo_create(bitmap.surface());
    // Each channel is a sine of the hue offset by 0, 2 or 4 radians, so it stays between 0.05 and
    // 0.95. Hue 0 gives red 0.5, green about 0.91 and blue about 0.16.
    auto channel = [hue](double shift) { return 0.5 + 0.45 * std::sin(hue + shift); };
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    // The top of the sky is a darker version of the bottom: red and green at 0.4, blue at 0.6,
    // fading to full strength at the bottom.
    cairo_pattern_add_color_stop_rgb(sky, 0, channel(0) * 0.4, channel(2) * 0.4, channel(4) * 0.6);
    cairo_pattern_add_color_stop_rgb(sky, 1, channel(0), channel(2), channel(4));
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    cairo_set_source_rgb(cr, 1, 0.9, 0.55);
    // A pale disc centred 70% across and 45% down, with radius 16% of the height: at (224, 90),
    // radius 32, on the 320 by 200 bitmap.
    cairo_arc(cr, w * 0.7, h * 0.45, h * 0.16, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.08, 0.07, 0.12);
    cairo_move_to(cr, 0, h * 0.8);
    // The hill edge is sampled every 8 pixels and swings between 68% and 80% of the height, 136 to
    // 160 pixels. It is then closed along the bottom corners and filled.
    for (int x = 0; x <= w; x += 8) cairo_line_to(cr, x, h * (0.74 + 0.06 * std::sin(x / 19.0 + hue)));
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    // The context is destroyed before the bitmap is encoded, so all drawing has been issued.
    return bitmap.pngData();
}

// The id also names the image and file. For example, "rally-hatchback" gives "rally-hatchback.png"
// and "rally-hatchback.zip".
MainStruct item(const char* id, const char* title, bool withPicture, bool favourite, bool lastAdded, double hue) {
    MainStruct m;
    m.id = id;
    m.image = std::string(id) + ".png";
    m.title = title;
    m.file = std::string(id) + ".zip";
    m.isLastAdded = lastAdded;
    // isFavorite is left unset for non-favourites. Every reader here uses value_or(false), so
    // unset and false both read as off.
    if (favourite) m.isFavorite = true;
    if (withPicture) m.imageData = picture(hue);
    return m;
}

std::string filterName(EnhancementFilterOptions filter) {
    switch (filter) {
    case EnhancementFilterOptions::all: return "all";
    case EnhancementFilterOptions::favourites: return "favourites";
    case EnhancementFilterOptions::lastAdded: return "last added";
    }
    // Reached only for a value outside the three named filters.
    return "?";
}

std::shared_ptr<Label> statusLabel(const std::string& text) {
    auto status = View::make<Label>();
    status->setAccessibilityIdentifier("pieces.status");
    status->setText(text);
    status->setTextColor(velmora::primaryText());
    status->setFont(Font::named("TitilliumWeb-SemiBold", isPad() ? 24 : 16));
    status->setBackgroundColor(velmora::appBackground().withAlphaComponent(0.8));
    status->setTextAlignment(TextAlignment::center);
    status->setTranslatesAutoresizingMaskIntoConstraints(false);
    return status;
}

// Above the tab bar.
void pinStatus(View& root, Label& status) {
    // Full width along the safe area, with a bottom inset of 57; 44 points tall on a pad, 32
    // elsewhere.
    pin(status, root.safeAreaLayoutGuide(), {.leading = 0, .bottom = 57, .trailing = 0});
    LayoutConstraint::activate({status.heightAnchor().constraintEqualToConstant(isPad() ? 44 : 32)});
}

}  // namespace

// The order here is the grid's order under the "all" filter. Three items are favourites, three are
// last added, and nine carry a picture.
std::vector<MainStruct> sampleItems() {
    return {
        item("rally-hatchback", "Rally Hatchback", true, true, false, 0.3),
        item("mountain-pass-track", "Mountain Pass Track", false, false, false, 1.2),
        item("night-city-track", "Night City Track", true, false, true, 4.2),
        item("endurance-pack", "Endurance Prototype Pack with Night Lighting, Rain Tyres and Four Liveries", true,
             false, true, 2.4),
        item("desert-canyon-map", "Desert Canyon Map", true, true, true, 0.0),
        item("drift-coupe", "Drift Coupe", true, false, false, 5.1),
        item("harbour-sprint-track", "Harbour Sprint Track", true, false, false, 3.3),
        item("forest-rally-track", "Forest Rally Track", false, true, false, 1.9),
        item("airfield-track", "Airfield Track", true, false, false, 3.9),
        item("snow-track-classic", "Snow Track Classic", true, false, false, 4.7),
        item("coastal-track-loop", "Coastal Track Loop", true, false, false, 2.9),
    };
}

// ---- Catalog pieces

CatalogPiecesScreen::CatalogPiecesScreen() : items_(sampleItems()), shown_(items_) { setTitle("Catalog"); }

void CatalogPiecesScreen::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    bool pad = isPad();
    // shared_from_this requires the screen to be owned by a shared_ptr already. Closures keep only
    // the weak copy, so they never keep the screen alive.
    auto self = std::static_pointer_cast<CatalogPiecesScreen>(shared_from_this());
    std::weak_ptr<CatalogPiecesScreen> weak = self;

    handler_ = std::make_shared<velmora::PopoverFilterFramedViewHandlerIMP>();
    handler_->iPad = pad;
    // The popover handler reaches back to this screen weakly, for the filter choice and for
    // reloading.
    handler_->collectionViewControllerDelegate =
        std::weak_ptr<velmora::CollectionViewControllerableViewImplementProtocol>(self);

    topBar_ = platform::View::make<velmora::CollectionScreenTopBar>();
    topBar_->setTranslatesAutoresizingMaskIntoConstraints(false);
    topBar_->popoverHandler = handler_;
    topBar_->titleOfCollectionLabel().setText(localizedString("Mops"));
    topBar_->searchBarView().textField().setDelegate(std::weak_ptr<TextFieldDelegate>(self));
    // Cancel ends editing, runs the search for the empty text, and reports it.
    topBar_->onCancleButtonTapped = [weak] {
        auto screen = weak.lock();
        if (!screen) return;
        endEditing(*screen->view());
        screen->updateSearchResults("");
        screen->setStatus("Search cancelled");
    };

    grid_ = View::make<CollectionView>();
    grid_->setAccessibilityIdentifier("pieces.grid");
    grid_->setBackgroundColor(Color::clear());
    grid_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Section insets are top, left, bottom, right. sizeForItemAt reads the left and right ones
    // when it splits the width into columns.
    grid_->collectionViewLayout().setSectionInset(pad ? EdgeInsets{32, 48, 140, 48} : EdgeInsets{16, 16, 96, 16});
    velmora::registerReusableCell<velmora::ReusableCollectionCellForBasicMainStructes>(*grid_);
    grid_->setDataSource(std::weak_ptr<CollectionViewDataSource>(self));
    grid_->setDelegate(std::weak_ptr<CollectionViewDelegateFlowLayout>(self));

    dropDown_ = velmora::FilteredSearchableDropingDownInterface::make();
    dropDown_->setHidden(true);
    dropDown_->setTranslatesAutoresizingMaskIntoConstraints(false);

    status_ = statusLabel("Ready");

    velmora::applyScreenBackground(root);
    // Added in stacking order: the drop-down lies over the grid, and the status line is on top of
    // all.
    root.addSubview(topBar_);
    root.addSubview(grid_);
    root.addSubview(dropDown_);
    root.addSubview(status_);
    // Kept so updateSearchResults can change the drop-down's height; it starts at zero, matching
    // the hidden drop-down.
    dropDownHeight_ = dropDown_->heightAnchor().constraintEqualToConstant(0);
    pin(*topBar_, root, {.top = 0, .leading = 0, .trailing = 0});
    fillBelow(*grid_, *topBar_, root);
    LayoutConstraint::activate({
        topBar_->heightAnchor().constraintEqualToConstant(pad ? 112 : 100),
        dropDown_->leadingAnchor().constraintEqualTo(topBar_->searchBarView().textField().leadingAnchor()),
        dropDown_->topAnchor().constraintEqualTo(topBar_->bottomAnchor(), 12),
        dropDown_->widthAnchor().constraintEqualToConstant(pad ? 560 : 283),
        dropDownHeight_,
    });
    pinStatus(root, *status_);
}

Rect CatalogPiecesScreen::collectionViewFrame() { return grid_->frame(); }

void CatalogPiecesScreen::applyFilterAndReload() {
    shown_.clear();
    for (const auto& m : items_) {
        // Items with an unset isFavorite count as not favourite under the favourites filter.
        bool keep = filter_ == EnhancementFilterOptions::all ||
                    (filter_ == EnhancementFilterOptions::favourites && m.isFavorite.value_or(false)) ||
                    (filter_ == EnhancementFilterOptions::lastAdded && m.isLastAdded);
        if (keep) shown_.push_back(m);
    }
    grid_->reloadData();
    setStatus("Filter: " + filterName(filter_));
}

// Updates the master list, so the next applyFilterAndReload carries the change. The cell's own
// callback updates shown_.
void CatalogPiecesScreen::favoriteStatusChanged(const std::string& modId, bool isFavorite) {
    for (auto& m : items_)
        if (m.id == modId) m.isFavorite = isFavorite;
    setStatus("Favourite " + modId + ": " + (isFavorite ? "on" : "off"));
}

std::shared_ptr<CollectionViewCell> CatalogPiecesScreen::cellForItemAt(CollectionView& view,
                                                                       const IndexPath& indexPath) {
    auto cell = velmora::dequeueReusableCell<velmora::ReusableCollectionCellForBasicMainStructes>(view, indexPath);
    // Indexes shown_ by item alone, so the grid is treated as one section.
    const MainStruct& m = shown_[static_cast<std::size_t>(indexPath.item)];
    cell->modName().setText(m.title);
    cell->modId = m.id.str();
    cell->modulatedCellMapping_isCellCurrentlySelected = m.isFavorite.value_or(false);
    cell->updateFavoriteButton();
    cell->favButtonView().setAccessibilityIdentifier("heart." + m.id.str());
    // If there are no bytes or they fail to decode, the image is cleared. Otherwise a reused cell
    // would keep the previous item's picture.
    if (auto image = m.imageData ? Image::fromData(*m.imageData) : nullptr) {
        cell->modImage().setImage(image);
    } else {
        cell->modImage().setImage(nullptr);
    }
    std::weak_ptr<CatalogPiecesScreen> weak = std::static_pointer_cast<CatalogPiecesScreen>(shared_from_this());
    int row = indexPath.item;
    // The row is captured when the cell is made. The bounds check matters because shown_ can
    // shrink under a new filter while the cell still holds this callback.
    cell->modulatedSelectionMapping_onStateChange = [weak, row](bool flag) {
        auto screen = weak.lock();
        if (screen && row < static_cast<int>(screen->shown_.size()))
            screen->shown_[static_cast<std::size_t>(row)].isFavorite = flag;
    };
    cell->delegate = std::weak_ptr<velmora::DetailContentScreenViewCallbackerDelegate>(
        std::static_pointer_cast<CatalogPiecesScreen>(shared_from_this()));
    return cell;
}

std::optional<Size> CatalogPiecesScreen::sizeForItemAt(CollectionView& view, CollectionViewFlowLayout& layout,
                                                       const IndexPath&) {
    bool pad = isPad();
    EdgeInsets inset = layout.sectionInset();
    double gaps = pad ? 32 : layout.minimumInteritemSpacing() * 2;
    // Pad example: width 1024, gaps 32, insets 48 and 48 give (1024 - 128) / 3, about 298.7 wide
    // and 507.7 tall at 1.7. Elsewhere there are two columns at 1.5 times the width.
    double width = (view.frame().width() - (gaps + inset.left + inset.right)) / (pad ? 3 : 2);
    return Size{width, width * (pad ? 1.7 : 1.5)};
}

bool CatalogPiecesScreen::shouldChangeCharactersIn(TextField& field, TextRange range, const std::string& replacement) {
    // The text the field will hold is computed here. The search itself is posted to a later turn
    // of the main run loop. Returning true lets the field apply the edit.
    std::string next = utf16::replacing(field.text(), range, replacement);
    std::weak_ptr<CatalogPiecesScreen> weak = std::static_pointer_cast<CatalogPiecesScreen>(shared_from_this());
    RunLoop::main().post([weak, next] {
        if (auto screen = weak.lock()) screen->updateSearchResults(next);
    });
    return true;
}

void CatalogPiecesScreen::updateSearchResults(const std::string& text) {
    // Searches shown_, not items_, so results follow the current filter.
    auto results = velmora::titleSearchResults(shown_, text);
    if (!results.empty()) {
        dropDown_->setHidden(false);
        dropDown_->filteredResults = results;
        std::weak_ptr<CatalogPiecesScreen> weak = std::static_pointer_cast<CatalogPiecesScreen>(shared_from_this());
        // Picking a result clears the field and the search, then reports which item was opened.
        dropDown_->onDismissCompl = [weak](const MainStruct& picked) {
            auto screen = weak.lock();
            if (!screen) return;
            screen->topBar_->searchBarView().textField().setText("");
            screen->updateSearchResults("");
            screen->setStatus("Opened " + picked.id.str());
        };
        dropDown_->resultsTable->reloadData();
    } else {
        dropDown_->setHidden(true);
    }
    // The height is set in both branches, from the result count, and the layout change is animated
    // over 0.3 seconds.
    dropDownHeight_->setConstant(velmora::searchResultsHeight(results.size(), isPad()));
    View* root = view();
    View::animate(0.3, [root] { root->layoutIfNeeded(); });
}

void CatalogPiecesScreen::showSearch(const std::string& text) {
    // Search mode first, then the text. The drop-down is filled only by updateSearchResults, so it
    // is called here explicitly.
    topBar_->initiateSearchButtonTappedEventForSearchAction();
    topBar_->searchBarView().textField().setText(text);
    updateSearchResults(text);
}

void CatalogPiecesScreen::setStatus(const std::string& text) { status_->setText(text); }

// ---- Download button

DownloadButtonScreen::DownloadButtonScreen() { setTitle("Button"); }

void DownloadButtonScreen::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    velmora::applyScreenBackground(root);
    button_ = platform::View::make<velmora::DownloadStatecButton>();
    // Targets this screen directly; taps call tapped.
    button_->addTarget(this, &DownloadButtonScreen::tapped, ControlEvent::touchUpInside);
    root.addSubview(button_);
    double side = isPad() ? 48 : 16;
    // Spans the width with side margins and is centred vertically.
    pin(*button_, root, {.leading = side, .trailing = side});
    LayoutConstraint::activate({button_->centerYAnchor().constraintEqualTo(root.centerYAnchor())});
    status_ = statusLabel("State: common");
    root.addSubview(status_);
    pinStatus(root, *status_);
}

void DownloadButtonScreen::show(CommonBasiclyButtonButtonType state) {
    auto button = button_;
    // Cross-dissolves over 0.3 seconds. Inside, any running timer is stopped and dropped before
    // the new appearance is drawn, so dots from a downloading state stop.
    View::transition(button_, 0.3, AnimationOptions::transitionCrossDissolve, [button, state] {
        button->btnType = state;
        if (button->timer) button->timer->invalidate();
        button->timer.reset();
        button->updateAppearance();
    });
    // Indexed by the state's enum value, so this order must match the enum's.
    const char* names[] = {"common", "successful", "failed", "downloading"};
    status_->setText(std::string("State: ") + names[static_cast<int>(state)]);
}

void DownloadButtonScreen::tapped() {
    // The cycle is common, downloading, successful, failed, and back to common, so four taps
    // return to the start.
    switch (button_->btnType) {
    case CommonBasiclyButtonButtonType::common: show(CommonBasiclyButtonButtonType::downloading); break;
    case CommonBasiclyButtonButtonType::downloading: show(CommonBasiclyButtonButtonType::successful); break;
    case CommonBasiclyButtonButtonType::successful: show(CommonBasiclyButtonButtonType::failed); break;
    case CommonBasiclyButtonButtonType::failed: show(CommonBasiclyButtonButtonType::common); break;
    }
}

// ---- The app

namespace {

class PiecesSceneDelegate : public WindowSceneDelegate {
public:
    void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
        // The window is held by this delegate for as long as the scene keeps the delegate.
        window_ = View::make<Window>(scene.shared_from_this());
        auto tabs = std::make_shared<TabBarController>();
        // Catalog is the first tab, Button the second.
        tabs->setViewControllers({std::make_shared<CatalogPiecesScreen>(), std::make_shared<DownloadButtonScreen>()});
        window_->setRootViewController(tabs);
        window_->makeKeyAndVisible();
    }

private:
    std::shared_ptr<Window> window_;
};

class PiecesAppDelegate : public ApplicationDelegate {
public:
    SceneConfiguration configurationForConnecting(Application&, const SceneSession& session) override {
        // A new scene delegate is made each time the factory runs, with the session's role passed
        // through.
        return {"Default Configuration", session.role, [] { return std::make_shared<PiecesSceneDelegate>(); }};
    }
};

}  // namespace

AppDefinition piecesApp() {
    // Registers the app under the id "pieces", with a factory for its app delegate.
    return {"pieces", [] { return std::make_shared<PiecesAppDelegate>(); }, {}};
}

}  // namespace gallery
