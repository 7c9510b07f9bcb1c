/*
 * Builds the gallery's still pages of the catalog pieces, each a name paired with a function that
 * dresses a RootView. Most pages put a fresh CatalogPiecesScreen over the root and drive it into a
 * state: scrolled, searching, or filtered with the popover open. They then advance the main run
 * loop's virtual clock so animations finish before the picture. Screens go into a static list so
 * they outlive the page function while their views are drawn. The download-button page instead
 * stacks captioned DownloadStatecButtons, started at staggered clock times so their dot animations
 * sit in different phases, then stops their timers.
 */
#include "tools/gallery/PiecesPages.h"

#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/kit/StackView.h"
#include "tools/gallery/PiecesScreens.h"

using namespace platform;
using velmora::CommonBasiclyButtonButtonType;
using velmora::EnhancementFilterOptions;

namespace gallery {

namespace {

bool isPad() { return Device::current().isPad(); }

// Keeps the screens of drawn pages alive while their views are drawn.
std::vector<std::shared_ptr<ViewController>>& keptScreens() {
    // Nothing in this file clears it, so each screen made for a page stays alive for the rest of
    // the process.
    static std::vector<std::shared_ptr<ViewController>> screens;
    return screens;
}

std::shared_ptr<CatalogPiecesScreen> catalogScreen(RootView& root) {
    auto screen = std::make_shared<CatalogPiecesScreen>();
    keptScreens().push_back(screen);
    auto view = screen->viewHandle();
    // The view fills the root by frame, not constraints. The layout pass right after places its
    // subviews before the caller changes the screen's state.
    view->setFrame(root.bounds());
    root.addSubview(view);
    root.layoutIfNeeded();
    return screen;
}

// Lets fades and the drop-down's resizing finish.
void settle(RootView& root) {
    // 0.6 seconds is twice the 0.3-second layout animation that a search starts, so the drop-down
    // has reached its final height.
    RunLoop::main().advance(seconds(0.6));
    root.layoutIfNeeded();
}

Page searchPage(const char* name, const char* text) {
    // `text` is kept as a raw pointer; every caller passes a string literal.
    return {name, [text](RootView& root) {
                auto screen = catalogScreen(root);
                screen->showSearch(text);
                settle(root);
            }};
}

// The popover open over the grid filtered by `choice`, that choice's button held down.
Page popoverPage(const char* name, EnhancementFilterOptions choice, LayoutDirection direction) {
    return {name, [choice, direction](RootView& root) {
                // The direction is set on the current device before the screen is made, so the
                // screen is built and laid out mirrored from the start.
                if (direction == LayoutDirection::rightToLeft) {
                    Device rtl = Device::current();
                    rtl.layoutDirection = direction;
                    Device::setCurrent(rtl);
                }
                auto screen = catalogScreen(root);
                screen->setFilterApplied(choice);
                // The grid is filtered and laid out before the filter button is pressed, so the
                // popover opens over the already filtered grid.
                screen->applyFilterAndReload();
                root.layoutIfNeeded();
                screen->tobBarScreenView()->handleFilterButtonInteractionAndTriggerEvent();
                settle(root);
                // The popover's collection view is checked first because it may be absent. The
                // enum value of the choice is used directly as the index into its buttons.
                if (auto popover = screen->popoverHandler().popoverCollectionViewForFramingContainer)
                    popover->buttons()[static_cast<std::size_t>(choice)]->setHighlighted(true);
            }};
}

std::shared_ptr<Label> caption(const std::string& text) {
    auto label = View::make<Label>();
    label->setText(text);
    label->setTextColor(velmora::inactiveGrey());
    label->setFont(Font::named("TitilliumWeb-Regular", isPad() ? 22 : 14));
    return label;
}

// Every state of the button, the downloading state in each of its four dot phases.
void downloadButtonPage(RootView& root) {
    velmora::applyScreenBackground(root);
    auto column = View::make<StackView>();
    column->setAxis(LayoutConstraintAxis::vertical);
    column->setSpacing(isPad() ? 12 : 6);
    column->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(column);
    double side = isPad() ? 48 : 16;
    LayoutConstraint::activate({
        column->topAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor(), 8),
        column->leadingAnchor().constraintEqualTo(root.leadingAnchor(), side),
        column->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -side),
    });
    // Adds a caption and then a button. btnType is set before updateAppearance so the button draws
    // that state.
    auto add = [&](const std::string& text, CommonBasiclyButtonButtonType state) {
        column->addArrangedSubview(caption(text));
        auto button = platform::View::make<velmora::DownloadStatecButton>();
        column->addArrangedSubview(button);
        button->btnType = state;
        button->updateAppearance();
        return button;
    };
    add("common", CommonBasiclyButtonButtonType::common);
    // Started at different times on the virtual clock, so each shows another phase now.
    auto none = add("downloading, after 4 ticks (no dots)", CommonBasiclyButtonButtonType::downloading);
    // By the end, the first downloading button has run 1.2 seconds of virtual time, the second
    // 0.6, the third 0.3 and the last none. The captions give these as 4, 2, 1 and 0 ticks.
    RunLoop::main().advance(seconds(0.6));
    auto two = add("downloading, after 2 ticks", CommonBasiclyButtonButtonType::downloading);
    RunLoop::main().advance(seconds(0.3));
    auto one = add("downloading, after 1 tick", CommonBasiclyButtonButtonType::downloading);
    RunLoop::main().advance(seconds(0.3));
    auto three = add("downloading, at the start", CommonBasiclyButtonButtonType::downloading);
    add("successful", CommonBasiclyButtonButtonType::successful);
    add("failed", CommonBasiclyButtonButtonType::failed);
    // The dots stand still for the picture.
    for (auto& b : {none, two, one, three}) b->timer->invalidate();
}

}  // namespace

// The number in each search page's name is how many sample titles its text finds, as listed beside
// sampleItems.
std::vector<Page> piecesPages() {
    return {
        // The cards in every state: with and without a picture, favourite on and off, a long title.
        {"catalog-cells", [](RootView& root) { catalogScreen(root); }},
        // The top bar in title mode above a scrolled grid.
        {"top-bar-title",
         [](RootView& root) {
             auto screen = catalogScreen(root);
             // Scrolled without animation by 260 points on a pad and 180 elsewhere; the layout
             // pass then lets the top bar show its title mode.
             screen->grid().setContentOffset({0, isPad() ? 260.0 : 180.0}, false);
             root.layoutIfNeeded();
         }},
        searchPage("top-bar-search", ""),
        searchPage("search-dropdown-1", "drift"),
        searchPage("search-dropdown-5", "y"),
        searchPage("search-dropdown-7", "track"),
        popoverPage("filter-popover-all", EnhancementFilterOptions::all, LayoutDirection::leftToRight),
        popoverPage("filter-popover-favourites", EnhancementFilterOptions::favourites, LayoutDirection::leftToRight),
        popoverPage("filter-popover-last-added", EnhancementFilterOptions::lastAdded, LayoutDirection::leftToRight),
        popoverPage("filter-popover-rtl", EnhancementFilterOptions::all, LayoutDirection::rightToLeft),
        {"download-button", downloadButtonPage},
    };
}

}  // namespace gallery
