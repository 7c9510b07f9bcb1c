// Fonts resolved by name and the text layout that measures with them.
#include <gtest/gtest.h>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"

using namespace platform;

// Each case pairs a name with whether Font::named should resolve it, so lookup matches the
// PostScript name exactly: a weight suffix cased differently, an all-lowercase name, the family
// name and the empty string all give no font.
TEST(Fonts, RegisteredPostScriptNamesResolveExactly) {
    struct Case {
        const char* name;
        bool resolves;
    } cases[] = {
        {"TitilliumWeb-Regular", true},
        {"TitilliumWeb-SemiBold", true},
        {"TitilliumWeb-Bold", true},
        {"TitilliumWeb-Semibold", false},
        {"titilliumweb-bold", false},
        {"Titillium Web", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Any point size would do here; the checks only need the resolved font to keep the size it
        // was asked for.
        auto font = Font::named(c.name, 22);
        EXPECT_EQ(font.has_value(), c.resolves) << c.name;
        if (font) {
            EXPECT_EQ(font->fontName(), c.name);
            EXPECT_EQ(font->familyName(), "Titillium Web");
            EXPECT_EQ(font->pointSize(), 22);
        }
    }
    // The weight comes from the name's suffix; both names are expected to resolve in the loop
    // above.
    EXPECT_EQ(Font::named("TitilliumWeb-SemiBold", 10)->weight(), FontWeight::semibold);
    EXPECT_EQ(Font::named("TitilliumWeb-Bold", 10)->weight(), FontWeight::bold);
}

TEST(TextMeasure, GrowsWithSizeAndTextAndWrapsToAWidth) {
    TextStyle style;
    style.font = *Font::named("TitilliumWeb-Regular", 16);
    Size one = TextLayout::measure("Mods", style);
    Size longer = TextLayout::measure("Mods and cars", style);
    // Doubling the size from 16 to 32 should about double the width of the same word, which the
    // later check allows 4 points of rounding for.
    style.font = style.font.withSize(32);
    Size big = TextLayout::measure("Mods", style);
    EXPECT_GT(one.width, 20);
    EXPECT_LT(one.width, 60);
    EXPECT_NEAR(one.height, 25, 4);  // Titillium's line is ~1.52 em
    EXPECT_GT(longer.width, one.width * 2);
    EXPECT_NEAR(big.width, one.width * 2, 4);  // each rounded up to whole points
    // Empty text measures zero in both directions, not the height of one empty line.
    EXPECT_TRUE(TextLayout::measure("", style) == (Size{0, 0}));

    style.font = style.font.withSize(16);
    // Zero lines means no limit, so the sentence wraps as often as it needs within 120 points; it
    // is expected to take at least three line heights, less a point for rounding.
    style.numberOfLines = 0;
    std::string text = "Every screen of the app draws with one typeface in three weights";
    Size wrapped = TextLayout::measure(text, style, 120);
    EXPECT_LE(wrapped.width, 120);
    EXPECT_GE(wrapped.height, 3 * one.height - 1);
    // With a limit of two lines the same text is cut to two line heights, within a point.
    style.numberOfLines = 2;
    EXPECT_NEAR(TextLayout::measure(text, style, 120).height, 2 * one.height, 1);
}

TEST(TextMeasure, TruncatesTheTailAndShrinksToAMinimumScale) {
    TextStyle style;
    style.font = *Font::named("TitilliumWeb-Regular", 16);
    style.numberOfLines = 1;
    style.lineBreakMode = LineBreakMode::byTruncatingTail;
    // isTruncated tells whether the single line had to drop its tail at 80 points; measure then
    // reports a width that stays within those 80.
    EXPECT_TRUE(TextLayout::isTruncated("A name far too long for the cell", style, 80));
    EXPECT_FALSE(TextLayout::isTruncated("Short", style, 80));
    EXPECT_LE(TextLayout::measure("A name far too long for the cell", style, 80).width, 80);

    double natural = TextLayout::measure("Cancel", style).width;
    // fittingFontSize gives the size at which the text fits the width without going below 0.7 of
    // the style's size: at 80% of the natural width it lands below 16 but at or above 11.2.
    double size = TextLayout::fittingFontSize("Cancel", style, natural * 0.8, 0.7);
    EXPECT_LT(size, 16);
    EXPECT_GE(size, 16 * 0.7);
    // At 30% of the natural width no size down to the floor fits, so the result stops at 16 × 0.7
    // = 11.2; with room to spare the style's own 16 comes back unchanged.
    EXPECT_DOUBLE_EQ(TextLayout::fittingFontSize("Cancel", style, natural * 0.3, 0.7), 16 * 0.7);
    EXPECT_DOUBLE_EQ(TextLayout::fittingFontSize("Cancel", style, natural + 10, 0.7), 16);
}
