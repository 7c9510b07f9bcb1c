#pragma once
// Measuring and drawing text with Pango: wrapping to a width, a line limit, line-break and
// truncation modes, alignment, and shrinking to fit down to a minimum scale. Used by Label and
// by controls that draw text. Stateless functions; any thread.
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

typedef struct _cairo cairo_t;

namespace platform {

enum class TextAlignment { natural, left, center, right, justified };

enum class LineBreakMode {
    byWordWrapping,
    byCharWrapping,
    byClipping,
    byTruncatingHead,
    byTruncatingTail,
    byTruncatingMiddle
};

struct TextStyle {
    Font font = Font::defaultFont();
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::natural;
    int numberOfLines = 1;  // 0: no limit
    LineBreakMode lineBreakMode = LineBreakMode::byTruncatingTail;
    bool rightToLeft = false;  // for natural alignment
};

struct TextLayout {
    // The size the text takes within `maxWidth` (<= 0: unlimited), with the style's line limit.
    static Size measure(const std::string& text, const TextStyle& style, double maxWidth = 0);
    // The font size at which the text fits `width` on its lines, no smaller than
    // size * minimumScaleFactor.
    static double fittingFontSize(const std::string& text, const TextStyle& style, double width,
                                  double minimumScaleFactor);
    // Draws the text in `rect`, vertically centred like a label.
    static void draw(cairo_t* cr, const std::string& text, const TextStyle& style, const Rect& rect);
    // Whether the text is cut short (ellipsized or beyond the line limit) in `width`.
    static bool isTruncated(const std::string& text, const TextStyle& style, double width);
};

}  // namespace platform
