// The catalog card and its loading picture: the spinner follows the picture, reuse clears the
// picture, heart taps flip the heart and report to the closure and the delegate, the layout on
// both idioms, the card gradient, and the typed dequeue that stops on a cell of the wrong type.
#include <gtest/gtest.h>

#include <cairo.h>

#include "app/catalog/ExtendedCustomSearchContentDisplayViewCellComponent.h"
#include "app/catalog/LoadIndicatorImageView.h"
#include "app/catalog/ReusableCollectionCellForBasicMainStructes.h"
#include "app/catalog/ReusableDataCells_.h"
#include "app/shell/AppColors.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/kit/ViewTreeDump.h"
#include "platform/ui/kit/Window.h"

using namespace platform;
using namespace velmora;

namespace {

// Makes the given device current for the scope and restores the previous one on destruction, so
// one case's idiom does not reach later cases or tests.
struct DeviceScope {
    explicit DeviceScope(const Device& device) : saved(Device::current()) { Device::setCurrent(device); }
    ~DeviceScope() { Device::setCurrent(saved); }
    Device saved;
};

// A 4x4 ARGB image, enough to count as a loaded picture.
ImagePtr picture() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    ImagePtr image = Image::fromSurface(s);
    cairo_surface_destroy(s);
    return image;
}

// Keeps every delegate report in order, as (mod id, favourite) pairs.
struct Recorder : DetailContentScreenViewCallbackerDelegate {
    std::vector<std::pair<std::string, bool>> calls;
    void favoriteStatusChanged(const std::string& modId, bool isFavorite) override {
        calls.emplace_back(modId, isFavorite);
    }
};

// Name of the heart button's current background image, or an empty string when it has none.
std::string heartImage(ReusableCollectionCellForBasicMainStructes& cell) {
    auto image = cell.favButtonView().currentBackgroundImage();
    return image ? image->name() : "";
}

// A new view is idle and hidden. Setting a null image starts and shows the spinner, a real image
// stops and hides it, and a null image starts it again.
TEST(LoadIndicatorImageView, TheSpinnerRunsExactlyWhileThereIsNoImage) {
    auto view = platform::View::make<LoadIndicatorImageView>(Rect{0, 0, 200, 120});
    ActivityIndicatorView& spinner = view->activityIndicator();
    EXPECT_FALSE(spinner.isAnimating());
    EXPECT_TRUE(spinner.isHidden());
    EXPECT_EQ(spinner.color(), primaryText());

    view->setImage(nullptr);
    EXPECT_TRUE(spinner.isAnimating());
    EXPECT_FALSE(spinner.isHidden());
    view->setImage(picture());
    EXPECT_FALSE(spinner.isAnimating());
    EXPECT_TRUE(spinner.isHidden());
    view->setImage(nullptr);
    EXPECT_TRUE(spinner.isAnimating());
}

// Phone uses the medium style in a 50-point square and tablet the large style in 70; in a 300 by
// 200 view the phone spinner's frame is {125, 75, 50, 50}.
TEST(LoadIndicatorImageView, TheSpinnerIsCentredInASquareOfTheIdiom) {
    struct Case {
        Device device;
        ActivityIndicatorView::Style style;
        double side;
    };
    for (const Case& c : {Case{Device::phone(), ActivityIndicatorView::Style::medium, 50},
                          Case{Device::tablet(), ActivityIndicatorView::Style::large, 70}}) {
        DeviceScope scope(c.device);
        auto view = platform::View::make<LoadIndicatorImageView>(Rect{0, 0, 300, 200});
        view->layoutIfNeeded();
        EXPECT_EQ(view->activityIndicator().style(), c.style) << c.device.name;
        EXPECT_EQ(view->activityIndicator().frame(), (Rect{150 - c.side / 2, 100 - c.side / 2, c.side, c.side}))
            << c.device.name;
    }
}

TEST(CatalogCell, ReuseClearsThePictureAndStartsTheSpinner) {
    // 169 by 253.5 is the phone card size the layout test also uses.
    auto cell = platform::View::make<ReusableCollectionCellForBasicMainStructes>(Rect{0, 0, 169, 253.5});
    cell->modImage().setImage(picture());
    ASSERT_FALSE(cell->modImage().activityIndicator().isAnimating());
    // Reuse drops the image, so the spinner restarts as it does for a null image.
    cell->prepareForReuse();
    EXPECT_EQ(cell->modImage().image(), nullptr);
    EXPECT_TRUE(cell->modImage().activityIndicator().isAnimating());
    EXPECT_FALSE(cell->modImage().activityIndicator().isHidden());
}

TEST(CatalogCell, HeartTapsFlipTheHeartAndReportToClosureAndDelegate) {
    struct Case {
        Device device;
        const char* on;
        const char* off;
    };
    // Heart image names carry an -ipad suffix on tablet.
    for (const Case& c : {Case{Device::phone(), "like-btn-true", "like-btn-false"},
                          Case{Device::tablet(), "like-btn-true-ipad", "like-btn-false-ipad"}}) {
        DeviceScope scope(c.device);
        // Each starting state flips once by the touch-up-inside action and once by calling
        // favButtonTapped directly, ending where it began.
        for (bool start : {false, true}) {
            auto cell = platform::View::make<ReusableCollectionCellForBasicMainStructes>(Rect{0, 0, 169, 253.5});
            auto delegate = std::make_shared<Recorder>();
            std::vector<bool> closure;
            cell->modId = "rally";
            cell->delegate = delegate;
            cell->modulatedSelectionMapping_onStateChange = [&](bool flag) {
                // The closure is told first.
                EXPECT_EQ(delegate->calls.size(), closure.size());
                closure.push_back(flag);
            };
            cell->modulatedCellMapping_isCellCurrentlySelected = start;
            cell->updateFavoriteButton();
            EXPECT_EQ(heartImage(*cell), start ? c.on : c.off);

            cell->favButtonView().sendActions(ControlEvent::touchUpInside);
            EXPECT_EQ(heartImage(*cell), start ? c.off : c.on);
            cell->favButtonTapped();
            EXPECT_EQ(heartImage(*cell), start ? c.on : c.off);
            EXPECT_EQ(cell->modulatedCellMapping_isCellCurrentlySelected, start);
            // Both listeners see the new state of each tap: first the flipped value, then the
            // original.
            EXPECT_EQ(closure, (std::vector<bool>{!start, start}));
            EXPECT_EQ(delegate->calls,
                      (std::vector<std::pair<std::string, bool>>{{"rally", !start}, {"rally", start}}));
        }
    }
}

TEST(CatalogCell, WithItsDelegateGoneAHeartTapStillFlipsAndCallsTheClosure) {
    auto cell = platform::View::make<ReusableCollectionCellForBasicMainStructes>();
    int calls = 0;
    {
        // The test's only reference to the delegate ends with this block.
        auto delegate = std::make_shared<Recorder>();
        cell->delegate = delegate;
    }
    cell->modulatedSelectionMapping_onStateChange = [&](bool flag) {
        EXPECT_TRUE(flag);
        ++calls;
    };
    // The heart starts off, so one tap turns it on and reaches the closure once with true.
    cell->favButtonTapped();
    EXPECT_TRUE(cell->modulatedCellMapping_isCellCurrentlySelected);
    EXPECT_EQ(calls, 1);
}

TEST(CatalogCell, LaysOutPictureHeartAndTitleForEachIdiom) {
    struct Case {
        Device device;
        Size size;
        double pictureHeight, heart, titleSize;
    };
    // Phone and tablet card sizes with their picture height, heart side and title point size.
    for (const Case& c :
         {Case{Device::phone(), {169, 253.5}, 134, 32, 18}, Case{Device::tablet(), {298.67, 507.73}, 210, 48, 24}}) {
        DeviceScope scope(c.device);
        auto window = View::make<Window>(c.device);
        auto cell = platform::View::make<ReusableCollectionCellForBasicMainStructes>(Rect{{20, 40}, c.size});
        cell->modName().setText("Rally Hatchback");
        window->addSubview(cell);
        window->layoutIfNeeded();
        // The picture is inset 9 points on top and sides; the heart sits 8 points further in, at
        // 17, and is a circle.
        EXPECT_EQ(cell->modImage().frame(), (Rect{9, 9, c.size.width - 18, c.pictureHeight})) << c.device.name;
        EXPECT_EQ(cell->favButtonView().frame(), (Rect{17, 17, c.heart, c.heart})) << c.device.name;
        EXPECT_EQ(cell->favButtonView().layer().cornerRadius(), c.heart / 2);
        Rect title = cell->modName().frame();
        EXPECT_EQ(title.x(), 12);
        EXPECT_EQ(title.width(), c.size.width - 24);
        // The title starts 8 points below the picture, at 151 on phone and 227 on tablet, inset 12
        // at each side.
        EXPECT_EQ(title.y(), 9 + c.pictureHeight + 8);
        EXPECT_EQ(cell->modName().font().fontName(), "TitilliumWeb-SemiBold");
        EXPECT_EQ(cell->modName().font().pointSize(), c.titleSize);
        EXPECT_EQ(cell->modName().numberOfLines(), 3);
        EXPECT_EQ(cell->layer().cornerRadius(), 24);
        EXPECT_TRUE(cell->clipsToBounds());
    }
}

TEST(CatalogCell, RightToLeftPutsTheHeartAtThePicturesRightCorner) {
    Device rtl = Device::phone();
    rtl.layoutDirection = LayoutDirection::rightToLeft;
    DeviceScope scope(rtl);
    auto window = View::make<Window>(rtl);
    auto cell = platform::View::make<ReusableCollectionCellForBasicMainStructes>(Rect{0, 0, 169, 253.5});
    window->addSubview(cell);
    window->layoutIfNeeded();
    // Right to left mirrors the heart's 17-point inset: x = 169 - 17 - 32 = 120.
    EXPECT_EQ(cell->favButtonView().frame(), (Rect{169 - 17 - 32, 17, 32, 32}));
}

TEST(CatalogCell, TheCardGradientComesOnTheNextTurnAndFollowsTheSize) {
    RunLoop::main().useVirtualClock();
    auto window = View::make<Window>(Device::phone());
    auto cell = platform::View::make<ReusableCollectionCellForBasicMainStructes>(Rect{0, 0, 169, 253.5});
    auto gradients = [&] {
        std::vector<Rect> frames;
        for (const auto& l : cell->layer().sublayers())
            if (std::dynamic_pointer_cast<GradientLayer>(l)) frames.push_back(l->frame());
        return frames;
    };
    // Adding the cell to a window gives no gradient yet; one zero-length run of the main loop adds
    // a single gradient layer over the cell's bounds.
    window->addSubview(cell);
    EXPECT_TRUE(gradients().empty());
    RunLoop::main().runFor(Duration(0));
    EXPECT_EQ(gradients(), (std::vector<Rect>{{0, 0, 169, 253.5}}));
    // After a resize and layout, the one gradient takes the new bounds rather than a second one
    // being added.
    cell->setFrame({0, 0, 200, 300});
    window->layoutIfNeeded();
    EXPECT_EQ(gradients(), (std::vector<Rect>{{0, 0, 200, 300}}));
}

// Each cell's reuse identifier is its own type name, as viewTypeName reports for an instance.
TEST(ReusableDataCells, ReuseIdentifiersAreTheTypeNames) {
    auto card = platform::View::make<ReusableCollectionCellForBasicMainStructes>();
    auto row = platform::View::make<ExtendedCustomSearchContentDisplayViewCellComponent>();
    EXPECT_EQ(ReusableCollectionCellForBasicMainStructes::reuseIdentifier(), viewTypeName(*card));
    EXPECT_EQ(ExtendedCustomSearchContentDisplayViewCellComponent::reuseIdentifier(), viewTypeName(*row));
}

// Registering the type under its identifier lets the typed dequeue return a cell at index path {0,
// 0}, for both grid and table.
TEST(ReusableDataCells, TheTypedDequeueHandsOutTheRegisteredType) {
    auto grid = View::make<CollectionView>(Rect{0, 0, 390, 600});
    registerReusableCell<ReusableCollectionCellForBasicMainStructes>(*grid);
    EXPECT_NE(dequeueReusableCell<ReusableCollectionCellForBasicMainStructes>(*grid, {0, 0}), nullptr);
    auto table = View::make<TableView>(Rect{0, 0, 390, 600});
    registerReusableCell<ExtendedCustomSearchContentDisplayViewCellComponent>(*table);
    EXPECT_NE(dequeueReusableCell<ExtendedCustomSearchContentDisplayViewCellComponent>(*table, {0, 0}), nullptr);
}

TEST(ReusableDataCellsDeathTest, ACellOfTheWrongTypeStopsTheProgramNamingTheType) {
    // The threadsafe style runs each death statement in a freshly started copy of the test
    // program, so state left by other tests does not affect the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto grid = View::make<CollectionView>(Rect{0, 0, 390, 600});
    // A plain CollectionViewCell registered under the card's identifier makes the typed dequeue
    // find the wrong type and stop, naming the identifier.
    grid->registerClass<CollectionViewCell>(ReusableCollectionCellForBasicMainStructes::reuseIdentifier());
    EXPECT_DEATH(dequeueReusableCell<ReusableCollectionCellForBasicMainStructes>(*grid, {0, 0}),
                 "Failed to dequeue a reusable cell with identifier ReusableCollectionCellForBasicMainStructes");
    // A grid with nothing registered stops with the same message.
    auto unregistered = View::make<CollectionView>(Rect{0, 0, 390, 600});
    EXPECT_DEATH(dequeueReusableCell<ReusableCollectionCellForBasicMainStructes>(*unregistered, {0, 0}),
                 "Failed to dequeue a reusable cell with identifier ReusableCollectionCellForBasicMainStructes");
    auto table = View::make<TableView>(Rect{0, 0, 390, 600});
    // Tables stop with a differently worded message naming the cell type.
    table->registerClass<TableViewCell>(ExtendedCustomSearchContentDisplayViewCellComponent::reuseIdentifier());
    EXPECT_DEATH(dequeueReusableCell<ExtendedCustomSearchContentDisplayViewCellComponent>(*table, {0, 0}),
                 "Failed attempt create reuse cell ExtendedCustomSearchContentDisplayViewCellComponent");
}

}  // namespace
