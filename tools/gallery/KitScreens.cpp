/*
 * Builds the interactive gallery's four screens and a grid card, each laying out its controls in
 * viewDidLoad with the app's palette and a margin that depends on the device. Each screen keeps as
 * members the labels its event handlers rewrite: button targets, tap recognizers, and text field,
 * collection and table callbacks. The grid and table screens register themselves through weak
 * pointers as the data source and delegate of their views. This requires each controller to be
 * owned by a std::shared_ptr by the time its view loads. The modal screen counts its appearance
 * callbacks and presents detail screens and a share sheet.
 */
#include "tools/gallery/KitScreens.h"

#include <fstream>

#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/LayoutHelpers.h"
#include "platform/ui/kit/ActivityViewController.h"
#include "platform/ui/kit/GestureRecognizer.h"
#include "platform/ui/kit/Responder.h"

using namespace platform;

namespace gallery {

namespace {

const Color& kBackground = velmora::appBackground();
const Color& kText = velmora::primaryText();
const Color& kAccent = velmora::accentPurple();

// Read on every call rather than cached, so sizes follow whichever device is current when a screen
// builds.
bool isPad() { return Device::current().isPad(); }

std::shared_ptr<Label> label(const std::string& text, double size = 16, FontWeight weight = FontWeight::regular) {
    auto l = View::make<Label>();
    l->setText(text);
    l->setTextColor(kText);
    l->setFont(Font::systemFont(size, weight));
    return l;
}

// The bordered button style of these screens: accent tint and border, a gray title when disabled,
// and padding of 6 vertically and 12 horizontally.
std::shared_ptr<Button> systemButton(const std::string& title, const std::string& id) {
    auto b = View::make<Button>(ButtonType::system);
    b->setTitle(title);
    b->setAccessibilityIdentifier(id);
    b->setTintColor(kAccent);
    b->setTitleColor(Color::gray(), ControlState::disabled);
    b->setContentEdgeInsets({6, 12, 6, 12});
    b->layer().setBorderWidth(1);
    b->layer().setBorderColor(kAccent);
    b->layer().setCornerRadius(8);
    return b;
}

// The screens' side margin.
double side() { return isPad() ? 48 : 16; }

}  // namespace

// ---- Controls

ControlsScreen::ControlsScreen() { setTitle("Controls"); }

// Applies the default 16-point regular style plus an accessibility identifier to find the label
// by.
std::shared_ptr<Label> ControlsScreen::makeLabel(const std::string& text, const std::string& id) {
    auto l = label(text);
    l->setAccessibilityIdentifier(id);
    return l;
}

void ControlsScreen::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    root.setBackgroundColor(kBackground);

    // The heading is 32 points on a pad and 22 on a phone.
    auto heading = label("Control gallery", isPad() ? 32 : 22, FontWeight::bold);

    auto press = systemButton("Press me", "gallery.button");
    press->addTarget(this, &ControlsScreen::pressed, ControlEvent::touchUpInside);
    auto disabled = systemButton("Disabled", "gallery.disabled");
    disabled->setEnabled(false);
    disabled->addTarget(this, &ControlsScreen::pressed, ControlEvent::touchUpInside);
    heart_ = View::make<Button>(ButtonType::custom);
    heart_->setAccessibilityIdentifier("gallery.heart");
    // Sets one image for the normal state and another for selected, so heartTapped only has to
    // flip the selected flag.
    heart_->setBackgroundImage(Image::named("like-btn-false"));
    heart_->setBackgroundImage(Image::named("like-btn-true"), ControlState::selected);
    heart_->layer().setCornerRadius(16);
    // Clipping makes the 16-point corner radius cut the 32 by 32 button set below into a circle.
    heart_->setClipsToBounds(true);
    heart_->addTarget(this, &ControlsScreen::heartTapped, ControlEvent::touchUpInside);
    LayoutConstraint::activate(
        {heart_->widthAnchor().constraintEqualToConstant(32), heart_->heightAnchor().constraintEqualToConstant(32)});
    auto buttons = View::make<StackView>(std::vector<std::shared_ptr<View>>{press, disabled, heart_});
    buttons->setSpacing(12);
    buttons->setAlignment(StackViewAlignment::center);
    tapCount_ = makeLabel("Taps: 0", "gallery.tapCount");

    field_ = View::make<TextField>();
    field_->setAccessibilityIdentifier("gallery.field");
    field_->setAttributedPlaceholder("Type here", kText.withAlphaComponent(0.6));
    field_->setTextColor(kText);
    field_->setBackgroundColor(velmora::surfaceBackground());
    field_->layer().setBorderWidth(1);
    field_->layer().setBorderColor(kAccent);
    field_->layer().setCornerRadius(18);
    field_->setFont(Font::systemFont(16));
    field_->setTintColor(kText);
    // A 40 by 20 container around a 20 by 20 icon placed at x 10 leaves 10 points of padding on
    // each side of the icon inside the left view.
    auto leftContainer = View::make<View>(Rect{0, 0, 40, 20});
    auto icon = View::make<ImageView>(Image::named("search-phone"));
    icon->setFrame({10, 0, 20, 20});
    icon->setTintColor(kText);
    icon->setContentMode(ContentMode::scaleAspectFit);
    leftContainer->addSubview(icon);
    field_->setLeftView(leftContainer);
    field_->setLeftViewMode(TextFieldViewMode::always);
    // The delegate is passed as a weak pointer made from shared_from_this, so the field does not
    // keep the screen alive.
    field_->setDelegate(std::weak_ptr<TextFieldDelegate>(std::static_pointer_cast<ControlsScreen>(shared_from_this())));
    LayoutConstraint::activate({field_->heightAnchor().constraintEqualToConstant(36)});
    echo_ = makeLabel("Typed: ", "gallery.echo");
    lastChange_ = makeLabel("Last change: none", "gallery.lastChange");

    // Stack views: equal boxes, proportional labels.
    std::vector<std::shared_ptr<View>> boxes;
    // Three coloured boxes: the two gradient stops and the accent. With fillEqually and spacing 8,
    // each box gets a third of the width left after the two gaps.
    for (auto c : {velmora::accentGradient()[0], velmora::accentGradient()[1], kAccent}) {
        auto box = View::make<View>();
        box->setBackgroundColor(c);
        box->layer().setCornerRadius(6);
        boxes.push_back(box);
    }
    auto equal = View::make<StackView>(boxes);
    equal->setSpacing(8);
    equal->setDistribution(StackViewDistribution::fillEqually);
    equal->setAccessibilityIdentifier("gallery.equalStack");
    LayoutConstraint::activate({equal->heightAnchor().constraintEqualToConstant(24)});
    // fillProportionally sizes the three labels by their text, and bottom alignment lines up their
    // bottom edges.
    auto proportional = View::make<StackView>(
        std::vector<std::shared_ptr<View>>{label("short"), label("a longer label"), label("mid")});
    proportional->setSpacing(4);
    proportional->setDistribution(StackViewDistribution::fillProportionally);
    proportional->setAlignment(StackViewAlignment::bottom);

    auto text = View::make<TextView>();
    text->setAccessibilityIdentifier("gallery.textView");
    text->setText(
        "A read-only text view scrolls when its text is taller than the view. "
        "Catalog items carry long descriptions: what the add-on changes, which version of the simulator "
        "it needs, who made it and how to install it. This paragraph is long enough to scroll on a phone "
        "and shows the wrapping of words at the view's width.");
    text->setTextColor(kText);
    text->setBackgroundColor(Color::clear());
    text->setFont(Font::systemFont(15));
    // The fixed 96-point height, not the length of the text, sets the view's height.
    LayoutConstraint::activate({text->heightAnchor().constraintEqualToConstant(96)});

    auto box = View::make<View>();
    box->setAccessibilityIdentifier("gallery.tapBox");
    box->setBackgroundColor(velmora::surfaceBackground());
    box->layer().setCornerRadius(12);
    box->layer().setBorderWidth(1);
    box->layer().setBorderColor(kText.withAlphaComponent(0.4));
    boxLabel_ = makeLabel("Tap the box: 0", "gallery.boxTaps");
    boxLabel_->setTextAlignment(TextAlignment::center);
    box->addSubview(boxLabel_);
    // The label is centered in the box; the box's height is fixed at 56 and its width comes from
    // the column.
    centerIn(*boxLabel_, *box);
    LayoutConstraint::activate({box->heightAnchor().constraintEqualToConstant(56)});
    // Taps on the box reach boxTapped through a recognizer attached to the box view.
    addGestureRecognizer(*box, TapGestureRecognizer::make(this, &ControlsScreen::boxTapped));

    auto column = View::make<StackView>(std::vector<std::shared_ptr<View>>{
        heading, buttons, tapCount_, field_, echo_, lastChange_, equal, proportional, text, box});
    column->setAxis(LayoutConstraintAxis::vertical);
    column->setSpacing(14);
    column->setAlignment(StackViewAlignment::fill);
    root.addSubview(column);
    // Pinned 16 below the top of the safe area, with the side margin on both edges.
    pin(*column, root.safeAreaLayoutGuide(), {.top = 16, .leading = side(), .trailing = side()});

    // A tap outside the field ends editing.
    addGestureRecognizer(
        root, std::make_shared<TapGestureRecognizer>([this](TapGestureRecognizer&) { endEditing(*view()); }));
}

// Uses a prefix increment, so the first press shows "Taps: 1".
void ControlsScreen::pressed() { tapCount_->setText("Taps: " + std::to_string(++taps_)); }

// Flipping the selected state switches to the other background image set in viewDidLoad.
void ControlsScreen::heartTapped() { heart_->setSelected(!heart_->isSelected()); }

void ControlsScreen::boxTapped() { boxLabel_->setText("Tap the box: " + std::to_string(++boxTaps_)); }

bool ControlsScreen::shouldChangeCharactersIn(TextField& field, TextRange range, const std::string& replacement) {
    // Computes the text the field will hold if the edit is accepted. For example, text abc with
    // range {1, 1} and replacement X gives aXc, shown as "Typed: aXc" and "Last change: {1, 1}
    // "X"". Returning true always accepts the edit, so the labels only mirror it.
    std::string next = utf16::replacing(field.text(), range, replacement);
    echo_->setText("Typed: " + next);
    lastChange_->setText("Last change: {" + std::to_string(range.location) + ", " + std::to_string(range.length) +
                         "} \"" + replacement + "\"");
    return true;
}

bool ControlsScreen::textFieldShouldReturn(TextField& field) {
    // Pressing return gives up first responder to hide the keyboard, and the return is accepted.
    field.resignFirstResponder();
    return true;
}

// ---- Grid

CardCell::CardCell(const Rect& frame) : CollectionViewCell(frame) {
    // Clipping keeps subviews within the rounded corners, which are 24 on a pad and 16 on a phone.
    setClipsToBounds(true);
    layer().setCornerRadius(isPad() ? 24 : 16);
    velmora::applyCardGradient(*this);
    auto picture = View::make<ImageView>(Image::named(isPad() ? "background-ipad" : "background"));
    picture->setContentMode(ContentMode::scaleAspectFill);
    picture->setClipsToBounds(true);
    picture->layer().setCornerRadius(12);
    picture_ = picture;
    title_ = View::make<Label>();
    title_->setTextColor(kText);
    title_->setFont(Font::systemFont(isPad() ? 22 : 17, FontWeight::semibold));
    title_->setTextAlignment(TextAlignment::center);
    addSubview(picture_);
    addSubview(title_);
    // Autoresizing constraints are turned off so only the constraints below place the two
    // subviews.
    picture_->setTranslatesAutoresizingMaskIntoConstraints(false);
    title_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The picture is inset 9 on top and both sides and stops 48 above the bottom. The title sits 8
    // below the picture, inset 12 on each side, inside that 48-point strip.
    LayoutConstraint::activate({
        picture_->topAnchor().constraintEqualTo(topAnchor(), 9),
        picture_->leadingAnchor().constraintEqualTo(leadingAnchor(), 9),
        picture_->trailingAnchor().constraintEqualTo(trailingAnchor(), -9),
        picture_->bottomAnchor().constraintEqualTo(bottomAnchor(), -48),
        title_->topAnchor().constraintEqualTo(picture_->bottomAnchor(), 8),
        title_->leadingAnchor().constraintEqualTo(leadingAnchor(), 12),
        title_->trailingAnchor().constraintEqualTo(trailingAnchor(), -12),
    });
}

void CardCell::configure(int index) {
    // Both the title and the identifier carry the item index, for example "Item 7" and
    // gallery.card.7, so a particular card can be found.
    title_->setText("Item " + std::to_string(index));
    setAccessibilityIdentifier("gallery.card." + std::to_string(index));
}

void CardCell::prepareForReuse() {
    CollectionViewCell::prepareForReuse();
    // Clears the previous item's title before a dequeued cell is configured again; configure
    // replaces the identifier.
    title_->setText("");
}

GridScreen::GridScreen(int items) : items_(items) { setTitle("Grid"); }

void GridScreen::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    root.setBackgroundColor(kBackground);
    selection_ = label("Selected: none", 18, FontWeight::semibold);
    selection_->setAccessibilityIdentifier("gallery.gridSelection");
    root.addSubview(selection_);
    pin(*selection_, root.safeAreaLayoutGuide(), {.top = 8, .leading = side(), .trailing = side()});

    grid_ = View::make<CollectionView>();
    grid_->setAccessibilityIdentifier("gallery.grid");
    grid_->setBackgroundColor(Color::clear());
    auto& layout = grid_->collectionViewLayout();
    layout.setSectionInset(isPad() ? EdgeInsets{32, 48, 32, 48} : EdgeInsets{16, 16, 16, 16});
    grid_->registerClass<CardCell>("CardCell");
    // The screen serves as both data source and delegate through weak pointers, so the grid does
    // not keep it alive.
    auto self = std::static_pointer_cast<GridScreen>(shared_from_this());
    grid_->setDataSource(std::weak_ptr<CollectionViewDataSource>(self));
    grid_->setDelegate(std::weak_ptr<CollectionViewDelegateFlowLayout>(self));
    root.addSubview(grid_);
    fillBelow(*grid_, *selection_, root, 8);
}

std::shared_ptr<CollectionViewCell> GridScreen::cellForItemAt(CollectionView& view, const IndexPath& indexPath) {
    // The cast depends on CardCell having been registered under "CardCell" in viewDidLoad.
    auto cell = std::dynamic_pointer_cast<CardCell>(view.dequeueReusableCell("CardCell", indexPath));
    cell->configure(indexPath.item);
    return cell;
}

void GridScreen::didSelectItemAt(CollectionView&, const IndexPath& indexPath) {
    selection_->setText("Selected: Item " + std::to_string(indexPath.item));
}

// The width is the grid's frame width minus the horizontal insets and gaps, divided by the number
// of columns. On a pad (3 columns, gaps 32, insets 48 each), a width of 1024 gives (1024 - 128) /
// 3 ≈ 298.7 wide and 358.4 tall. On a phone (2 columns, twice the interitem spacing, insets 16), a
// spacing of 10 at width 390 gives 169 wide and 185.9 tall.
std::optional<Size> GridScreen::sizeForItemAt(CollectionView& view, CollectionViewFlowLayout& layout,
                                              const IndexPath&) {
    EdgeInsets inset = layout.sectionInset();
    double gaps = isPad() ? 32 : layout.minimumInteritemSpacing() * 2;
    double columns = isPad() ? 3 : 2;
    double width = (view.frame().width() - (gaps + inset.left + inset.right)) / columns;
    return Size{width, width * (isPad() ? 1.2 : 1.1)};
}

std::optional<double> GridScreen::minimumLineSpacingForSectionAt(CollectionView&, CollectionViewFlowLayout&, int) {
    return isPad() ? 32 : 16;
}

// ---- Table

void TableScreen::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("Table");
    View& root = *view();
    root.setBackgroundColor(kBackground);
    picked_ = label("Picked: none", 18, FontWeight::semibold);
    picked_->setAccessibilityIdentifier("gallery.tableSelection");
    root.addSubview(picked_);
    pin(*picked_, root.safeAreaLayoutGuide(), {.top = 8, .leading = side(), .trailing = side()});
    table_ = View::make<TableView>();
    table_->setAccessibilityIdentifier("gallery.table");
    table_->setBackgroundColor(Color::clear());
    // No separators and a fixed row height: 80 on a pad and 48 on a phone.
    table_->setSeparatorStyle(TableViewCellSeparatorStyle::none);
    table_->setRowHeight(isPad() ? 80 : 48);
    table_->registerClass<TableViewCell>("RowCell");
    auto self = std::static_pointer_cast<TableScreen>(shared_from_this());
    table_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    table_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    root.addSubview(table_);
    fillBelow(*table_, *picked_, root, 8);
}

std::shared_ptr<TableViewCell> TableScreen::cellForRowAt(TableView& view, const IndexPath& indexPath) {
    // Cells come from the RowCell registration. Each cell is fully restyled on every dequeue, so a
    // reused cell carries no earlier row's text.
    auto cell = view.dequeueReusableCell("RowCell", indexPath);
    cell->setBackgroundColor(Color::clear());
    cell->textLabel()->setText("Row " + std::to_string(indexPath.row()));
    cell->textLabel()->setTextColor(kText);
    cell->textLabel()->setFont(Font::systemFont(isPad() ? 32 : 16));
    return cell;
}

void TableScreen::didSelectRowAt(TableView&, const IndexPath& indexPath) {
    picked_->setText("Picked: Row " + std::to_string(indexPath.row()));
}

// ---- Modal

void ModalDetailScreen::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    // The style is read when the view loads, so it must be set before presentation, as
    // presentFullScreen and presentOverFullScreen do. Over full screen, the backdrop is black at
    // 60% alpha; otherwise it is an opaque dark colour.
    root.setBackgroundColor(modalPresentationStyle() == ModalPresentationStyle::overFullScreen
                                ? Color::black().withAlphaComponent(0.6)
                                : Color::rgba8(0x2A, 0x22, 0x36));
    auto heading = label("Modal screen", 24, FontWeight::bold);
    heading->setAccessibilityIdentifier("gallery.modalTitle");
    auto dismissButton = systemButton("Dismiss", "gallery.dismiss");
    // Dismisses this screen with animation.
    dismissButton->addAction([this](Control&) { dismiss(true); }, ControlEvent::touchUpInside);
    auto column = View::make<StackView>(std::vector<std::shared_ptr<View>>{heading, dismissButton});
    column->setAxis(LayoutConstraintAxis::vertical);
    column->setSpacing(16);
    column->setAlignment(StackViewAlignment::center);
    root.addSubview(column);
    pin(*column, root.safeAreaLayoutGuide(), {.top = 80, .leading = side(), .trailing = side()});
}

void ModalScreen::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("Modal");
    View& root = *view();
    root.setBackgroundColor(kBackground);
    auto full = systemButton("Present full screen", "gallery.presentFull");
    full->addTarget(this, &ModalScreen::presentFullScreen, ControlEvent::touchUpInside);
    auto over = systemButton("Present over full screen", "gallery.presentOver");
    over->addTarget(this, &ModalScreen::presentOverFullScreen, ControlEvent::touchUpInside);
    auto share = systemButton("Share a file", "gallery.share");
    share->addTarget(this, &ModalScreen::shareFile, ControlEvent::touchUpInside);
    log_ = label("", 16);
    log_->setAccessibilityIdentifier("gallery.lifecycle");
    shareResult_ = label("Share: none", 16);
    shareResult_->setAccessibilityIdentifier("gallery.shareResult");
    auto column = View::make<StackView>(std::vector<std::shared_ptr<View>>{full, over, share, log_, shareResult_});
    column->setAxis(LayoutConstraintAxis::vertical);
    column->setSpacing(16);
    column->setAlignment(StackViewAlignment::leading);
    root.addSubview(column);
    pin(*column, root.safeAreaLayoutGuide(), {.top = 16, .leading = side(), .trailing = side()});
    // Shows the zero counts before the first appearance callback arrives.
    updateLog();
}

void ModalScreen::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    ++appearances_;
    updateLog();
}

void ModalScreen::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    ++disappearances_;
    updateLog();
}

void ModalScreen::updateLog() {
    // log_ is null until viewDidLoad builds it, so an update before then only changes the
    // counters.
    if (log_)
        log_->setText("Will appear: " + std::to_string(appearances_) +
                      ", will disappear: " + std::to_string(disappearances_));
}

void ModalScreen::presentFullScreen() {
    auto modal = std::make_shared<ModalDetailScreen>();
    modal->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    present(modal, true);
}

void ModalScreen::presentOverFullScreen() {
    auto modal = std::make_shared<ModalDetailScreen>();
    modal->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    present(modal, true);
}

void ModalScreen::shareFile() {
    // The same file is rewritten on every share; truncation replaces any earlier contents.
    auto path = temporaryDirectory() / "gallery-share.txt";
    {
        // The inner scope closes the stream, flushing the text before the sheet receives the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "A file shared from the gallery.\n";
    }
    auto sheet = std::make_shared<ActivityViewController>(std::vector<std::filesystem::path>{path});
    // The handler holds the screen weakly, so a share that finishes after the screen is gone does
    // nothing.
    std::weak_ptr<ViewController> weak = shared_from_this();
    sheet->completionWithItemsHandler = [weak](std::optional<ActivityType> type, bool completed) {
        auto self = std::static_pointer_cast<ModalScreen>(weak.lock());
        if (!self) return;
        // A completed share shows the activity type, or an empty string if there is none, as
        // "Share: completed (type)"; otherwise the label shows "Share: cancelled".
        self->shareResult_->setText(completed ? "Share: completed (" + type.value_or("") + ")" : "Share: cancelled");
    };
    // On a pad the sheet is presented over full screen; on a phone its default style is kept.
    if (isPad()) sheet->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    present(sheet, true);
}

}  // namespace gallery
