/*
 * Declares the interactive gallery's screens. They are a controls screen that is also its text
 * field's delegate, a picture card cell, and grid and table screens that serve as their own views'
 * data source and delegate. The rest are a modal screen and the detail screen it presents. Each
 * screen builds its views in viewDidLoad and keeps as members only the views its callbacks update.
 */
#pragma once
// The interactive gallery's screens, one per group of controls.
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/CollectionView.h"
#include "platform/ui/kit/StackView.h"
#include "platform/ui/kit/TableView.h"
#include "platform/ui/kit/TextField.h"
#include "platform/ui/kit/TextView.h"
#include "platform/ui/kit/ViewController.h"

namespace gallery {

// Buttons, a text field with a delegate, stack views, a text view and a tap gesture.
class ControlsScreen : public platform::ViewController, public platform::TextFieldDelegate {
public:
    // Sets the tab title when the screen is constructed.
    ControlsScreen();
    void viewDidLoad() override;
    bool shouldChangeCharactersIn(platform::TextField& field, platform::TextRange range,
                                  const std::string& replacement) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

private:
    void pressed();
    void heartTapped();
    void boxTapped();
    std::shared_ptr<platform::Label> makeLabel(const std::string& text, const std::string& id);

    // Press count; pressed increments it and then shows it.
    int taps_ = 0;
    // Tap-box count, shown by boxTapped.
    int boxTaps_ = 0;
    std::shared_ptr<platform::Label> tapCount_;
    std::shared_ptr<platform::Label> echo_;
    std::shared_ptr<platform::Label> lastChange_;
    std::shared_ptr<platform::Label> boxLabel_;
    // Kept so heartTapped can read and flip its selected state.
    std::shared_ptr<platform::Button> heart_;
    // The text field whose delegate is this screen.
    std::shared_ptr<platform::TextField> field_;
};

// A picture card of the grid.
class CardCell : public platform::CollectionViewCell {
public:
    // Builds the picture and title once; configure fills in the item index.
    explicit CardCell(const platform::Rect& frame);
    void configure(int index);
    void prepareForReuse() override;
    // Raw pointer to the title label, which the cell owns.
    platform::Label* title() const { return title_.get(); }

private:
    std::shared_ptr<platform::View> picture_;
    std::shared_ptr<platform::Label> title_;
};

// A 1,000-item grid of picture cards.
class GridScreen : public platform::ViewController,
                   public platform::CollectionViewDataSource,
                   public platform::CollectionViewDelegateFlowLayout {
public:
    // items sets the count that numberOfItemsInSection reports for every section.
    explicit GridScreen(int items = 1000);
    void viewDidLoad() override;
    int numberOfItemsInSection(platform::CollectionView&, int) override { return items_; }
    std::shared_ptr<platform::CollectionViewCell> cellForItemAt(platform::CollectionView& view,
                                                                const platform::IndexPath& indexPath) override;
    void didSelectItemAt(platform::CollectionView&, const platform::IndexPath& indexPath) override;
    std::optional<platform::Size> sizeForItemAt(platform::CollectionView& view,
                                                platform::CollectionViewFlowLayout& layout,
                                                const platform::IndexPath&) override;
    std::optional<double> minimumLineSpacingForSectionAt(platform::CollectionView&, platform::CollectionViewFlowLayout&,
                                                         int) override;
    // Raw access to the grid, which is null until viewDidLoad.
    platform::CollectionView* collectionView() const { return grid_.get(); }

private:
    int items_;
    std::shared_ptr<platform::CollectionView> grid_;
    std::shared_ptr<platform::Label> selection_;
};

class TableScreen : public platform::ViewController,
                    public platform::TableViewDataSource,
                    public platform::TableViewDelegate {
public:
    void viewDidLoad() override;
    // Always reports 100 rows, whatever the section.
    int numberOfRowsInSection(platform::TableView&, int) override { return 100; }
    std::shared_ptr<platform::TableViewCell> cellForRowAt(platform::TableView& view,
                                                          const platform::IndexPath& indexPath) override;
    void didSelectRowAt(platform::TableView&, const platform::IndexPath& indexPath) override;

private:
    std::shared_ptr<platform::TableView> table_;
    std::shared_ptr<platform::Label> picked_;
};

// What a modal presentation shows.
class ModalDetailScreen : public platform::ViewController {
public:
    void viewDidLoad() override;
};

// Presents modals (full screen and over full screen) and shares a file.
class ModalScreen : public platform::ViewController {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void presentFullScreen();
    void presentOverFullScreen();
    void shareFile();
    void updateLog();

    // Counts of viewWillAppear and viewWillDisappear calls, shown by updateLog.
    int appearances_ = 0;
    int disappearances_ = 0;
    std::shared_ptr<platform::Label> log_;
    std::shared_ptr<platform::Label> shareResult_;
};

}  // namespace gallery
