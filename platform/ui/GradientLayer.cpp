/*
 * Stores a linear gradient's colours, locations and end points, and asks for a redraw only when a
 * setter gets a different value. It paints the gradient with cairo over the layer's shape, after
 * the base layer's own drawing.
 */
#include "platform/ui/GradientLayer.h"

#include <cairo.h>

namespace platform {

void GradientLayer::setColors(std::vector<Color> colors) {
    if (colors == colors_) return;
    colors_ = std::move(colors);
    setNeedsDisplay();
}

void GradientLayer::setLocations(std::vector<double> locations) {
    if (locations == locations_) return;
    locations_ = std::move(locations);
    setNeedsDisplay();
}

void GradientLayer::setStartPoint(Point p) {
    if (p == startPoint_) return;
    startPoint_ = p;
    setNeedsDisplay();
}

void GradientLayer::setEndPoint(Point p) {
    if (p == endPoint_) return;
    endPoint_ = p;
    setNeedsDisplay();
}

void GradientLayer::drawInContext(cairo_t* cr) const {
    Layer::drawInContext(cr);
    if (colors_.empty()) return;
    Rect b = bounds();
    // Unit start and end points are scaled by the bounds' size, so (0, 0.5) to (1, 0.5) on a 200 x
    // 40 layer runs from (0, 20) to (200, 20).
    cairo_pattern_t* pattern = cairo_pattern_create_linear(b.width() * startPoint_.x, b.height() * startPoint_.y,
                                                           b.width() * endPoint_.x, b.height() * endPoint_.y);
    std::size_t n = colors_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Locations are used only when there is exactly one per colour; otherwise stops are spread
        // evenly, so three colours land at 0, 0.5 and 1, and a lone colour sits at 0.
        double offset = locations_.size() == n ? locations_[i] : (n == 1 ? 0.0 : double(i) / double(n - 1));
        const Color& c = colors_[i];
        cairo_pattern_add_color_stop_rgba(pattern, offset, c.red, c.green, c.blue, c.alpha);
    }
    cairo_set_source(cr, pattern);
    addShapePath(cr, b);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

}  // namespace platform
