// The app's fonts and colours (app/shell) on this layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/shell/AdvancedProfessionalFontSelectionProviderSystem.h"
#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "tests/support/TemporaryFolder.h"

using namespace velmora;
using platform::Color;

// Each case gives the text and the expected 8-bit channels. A text of the wrong length or with no
// usable hex gives opaque black, as the cases with five digits, an empty string and only hash
// signs show.
TEST(ColorFromHex, FollowsEveryRule) {
    // Eight digits put alpha first, so "80FF0000" gives alpha 0x80 and red 0xFF. Three digits
    // double each digit, so "#ABC" becomes AA, BB, CC.
    struct Case {
        const char* text;
        int r, g, b, a;
    } cases[] = {
        {"#19141F", 0x19, 0x14, 0x1F, 255},
        {"19141F", 0x19, 0x14, 0x1F, 255},
        {"  19141F \n", 0x19, 0x14, 0x1F, 255},
        {"#FFF", 255, 255, 255, 255},
        {"#ABC", 0xAA, 0xBB, 0xCC, 255},
        {"80FF0000", 0xFF, 0, 0, 0x80},
        {"#12345", 0, 0, 0, 255},
        {"", 0, 0, 0, 255},
        {"###", 0, 0, 0, 255},
        {"#ffcc00", 0xFF, 0xCC, 0x00, 255},
        // Parsing stops at the first non-hex digit; the length still picks the layout.
        {"#12G456", 0x00, 0x00, 0x12, 255},
        {"#XYZ", 0, 0, 0, 255},
        // Characters, not bytes: "é" is a letter and counts once.
        {"éAB", 0, 0, 0, 255},
        {"—#ABC—", 0xAA, 0xBB, 0xCC, 255},
    };
    // Every channel is compared on its own and tagged with the input text, so a failure names the
    // case that broke.
    for (const auto& c : cases) {
        Color color = colorFromHex(c.text);
        EXPECT_EQ(color.red8(), c.r) << c.text;
        EXPECT_EQ(color.green8(), c.g) << c.text;
        EXPECT_EQ(color.blue8(), c.b) << c.text;
        EXPECT_EQ(color.alpha8(), c.a) << c.text;
    }
    // The stored alpha is a fraction of one rather than a byte: 0x80 is 128, so the value is
    // 128/255, about 0.502.
    EXPECT_DOUBLE_EQ(colorFromHex("80FF0000").alpha, 128.0 / 255.0);
}

// Each named colour must equal the colour parsed from its hex text, and the accent gradient must
// hold exactly two stops in this order.
TEST(NamedColours, AreThePalette) {
    EXPECT_EQ(appBackground(), colorFromHex("#19141F"));
    EXPECT_EQ(surfaceBackground(), colorFromHex("#201E24"));
    EXPECT_EQ(accentPurple(), colorFromHex("#B968FF"));
    EXPECT_EQ(primaryText(), colorFromHex("#FCFAFE"));
    EXPECT_EQ(inactiveGrey(), colorFromHex("#CCCCCC"));
    EXPECT_EQ(failureRed(), colorFromHex("#F93E3E"));
    EXPECT_EQ(successGreen(), colorFromHex("#41FC48"));
    ASSERT_EQ(accentGradient().size(), 2u);
    EXPECT_EQ(accentGradient()[0], colorFromHex("#6E4EDD"));
    EXPECT_EQ(accentGradient()[1], colorFromHex("#9B5AE2"));
    // Two calls give the same address, so the colour is one shared object returned by reference,
    // not a new value per call.
    EXPECT_EQ(&appBackground(), &appBackground());
}

// Nine styles, each checked for its face name and point size through the font it produces.
TEST(FontStyles, MapToTheirNameAndSize) {
    using P = AdvancedProfessionalFontSelectionProviderSystem;
    struct Case {
        FontStyle style;
        const char* name;
        double size;
    } cases[] = {
        {FontStyle::semiBold32, "TitilliumWeb-SemiBold", 32}, {FontStyle::bold24, "TitilliumWeb-Bold", 24},
        {FontStyle::semiBold22, "TitilliumWeb-SemiBold", 22}, {FontStyle::semiBold18, "TitilliumWeb-SemiBold", 18},
        {FontStyle::semiBold16, "TitilliumWeb-SemiBold", 16}, {FontStyle::regular16, "TitilliumWeb-Regular", 16},
        {FontStyle::regular14, "TitilliumWeb-Regular", 14},   {FontStyle::regular12, "TitilliumWeb-Regular", 12},
        {FontStyle::semiBold10, "TitilliumWeb-SemiBold", 10},
    };
    int bold = 0;
    for (const auto& c : cases) {
        platform::Font font = P::fontForStyle(c.style);
        EXPECT_EQ(font.fontName(), c.name);
        EXPECT_EQ(font.pointSize(), c.size);
        // The entry lookup is counted separately: exactly one of the nine styles, bold24, may use
        // the Bold face.
        bold += P::entryForStyle(c.style).fontName == "TitilliumWeb-Bold";
    }
    EXPECT_EQ(bold, 1);
}

TEST(FontStylesDeathTest, AMissingFontStopsTheProgramNamingIt) {
    // The threadsafe style runs the death statement in a freshly started copy of the test binary
    // instead of a fork of the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A folder with no font files. The resource variable is pointed at it inside the death block,
    // so only the child process sees the change and later tests keep the real resources.
    testsupport::TemporaryFolder empty("no-fonts");
    // The expected message is a regular expression, hence the escaped full stop.
    EXPECT_DEATH(
        {
            setenv("VELMORA_RESOURCES", empty.path().c_str(), 1);
            AdvancedProfessionalFontSelectionProviderSystem::fontForStyle(FontStyle::bold24);
        },
        "Failed to load the TitilliumWeb-Bold font\\.");
}

// A plain sublayer is added first so the test can see where the gradient goes. The second call,
// after a resize, must reuse the gradient and fit it to 300 by 120 rather than add another.
TEST(ScreenAppearance, CardGradientIsOneLayerRefittedOnTheSecondCall) {
    auto card = platform::View::make<platform::View>(platform::Rect{0, 0, 100, 50});
    card->layer().addSublayer(platform::Layer::make());
    applyCardGradient(*card);
    card->setFrame({0, 0, 300, 120});
    applyCardGradient(*card);
    int gradients = 0;
    // Only gradient layers are counted. Each must span the new frame and run horizontally from the
    // middle of the left edge to the middle of the right edge.
    for (const auto& l : card->layer().sublayers())
        if (auto g = std::dynamic_pointer_cast<platform::GradientLayer>(l)) {
            ++gradients;
            EXPECT_EQ(g->frame(), (platform::Rect{0, 0, 300, 120}));
            EXPECT_EQ(g->colors(), accentGradient());
            EXPECT_EQ(g->startPoint(), (platform::Point{0, 0.5}));
            EXPECT_EQ(g->endPoint(), (platform::Point{1, 0.5}));
        }
    EXPECT_EQ(gradients, 1);
    // The gradient sits at index zero, below the sublayer that was there before.
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::GradientLayer>(card->layer().sublayers()[0]));
}

// The bar is added before the background is applied, so the check shows that the background image
// view goes beneath existing subviews instead of being appended.
TEST(ScreenAppearance, BackgroundGoesBehindSubviewsAddedBefore) {
    auto screen = platform::View::make<platform::View>(platform::Rect{0, 0, 390, 844});
    auto bar = platform::View::make<platform::View>();
    screen->addSubview(bar);
    applyScreenBackground(*screen);
    ASSERT_EQ(screen->subviews().size(), 2u);
    auto background = std::dynamic_pointer_cast<platform::ImageView>(screen->subviews()[0]);
    ASSERT_TRUE(background);
    // The image view fills the bounds, is aspect-filled and has an image, and the view's own
    // colour is set to the app background behind it.
    EXPECT_EQ(background->frame(), screen->bounds());
    EXPECT_EQ(background->contentMode(), platform::ContentMode::scaleAspectFill);
    EXPECT_TRUE(background->image());
    EXPECT_EQ(screen->backgroundColor(), appBackground());
    EXPECT_EQ(screen->subviews()[1], bar);
}
