/*
 * Renders a preview as PNG bytes with cairo and Pango. paintPng creates an RGB image, then draws
 * the background gradient, the shapes and the text in that order, each over the last. The
 * background and shapes take colours and positions from one SeededRandom seeded by the request: 2
 * draws for the background and 20 for the shapes. The text takes no draws and uses the painter's
 * shared font map. The finished surface is encoded into a std::string through appendToString.
 */
#include "tools/demo-catalog/PreviewPainter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "tools/demo-catalog/SeededRandom.h"

namespace democatalog {

namespace {

struct Colour {
    double red;
    double green;
    double blue;
};

// A saturated colour from a hue in [0, 1).
Colour fromHue(double hue, double lightness) {
    auto channel = [&](double offset) {
        double h = std::fmod(hue + offset, 1.0) * 6.0;
        double value = std::clamp(std::abs(h - 3.0) - 1.0, 0.0, 1.0);
        return lightness * (0.35 + 0.65 * value);
    };
    return {channel(0.0), channel(2.0 / 3.0), channel(1.0 / 3.0)};
}

// cairo's write callback; `closure` is the std::string passed to
// cairo_surface_write_to_png_stream, and each chunk is appended in order.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void paintBackground(cairo_t* cr, const PreviewRequest& request, SeededRandom& random) {
    double hue = random.unit();
    auto top = fromHue(hue, 0.95);
    auto bottom = fromHue(hue + 0.12 + random.unit() * 0.2, 0.35);
    // The gradient runs from the top-left corner to 40% across the bottom edge, with the light hue
    // on top and a darker, shifted hue below.
    auto gradient = cairo_pattern_create_linear(0, 0, request.width * 0.4, request.height);
    cairo_pattern_add_color_stop_rgb(gradient, 0, top.red, top.green, top.blue);
    cairo_pattern_add_color_stop_rgb(gradient, 1, bottom.red, bottom.green, bottom.blue);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);
}

void paintShapes(cairo_t* cr, const PreviewRequest& request, SeededRandom& random) {
    // Soft circles.
    for (int i = 0; i < 4; ++i) {
        // Each circle takes four draws: centre x, centre y, a radius from 30 to 150 and an opacity
        // from 0.06 to 0.16.
        cairo_arc(cr, random.unit() * request.width, random.unit() * request.height, 30 + random.unit() * 120, 0,
                  2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.06 + random.unit() * 0.1);
        cairo_fill(cr);
    }
    // Speed stripes across the picture.
    cairo_save(cr);
    // Rotates about the picture's centre by −0.35 to −0.15 radians; each stripe spans from −width
    // to +width around that centre.
    cairo_translate(cr, request.width * 0.5, request.height * 0.5);
    cairo_rotate(cr, -0.35 + random.unit() * 0.2);
    for (int i = 0; i < 3; ++i) {
        double y = -60 + i * 28 + random.unit() * 10;
        cairo_rectangle(cr, -request.width, y, request.width * 2, 10 + i * 4);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // A chequered flag corner.
    const double cell = 14;
    // The 12 cells of the 4 × 6 grid whose row + column is even form one path, filled once, 16 px
    // in from the top-right corner.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 6; ++column) {
            if ((row + column) % 2) continue;
            cairo_rectangle(cr, request.width - (column + 1) * cell - 16, 16 + row * cell, cell, cell);
        }
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_fill(cr);
    // The title band.
    cairo_rectangle(cr, 0, request.height * 0.62, request.width, request.height * 0.38);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
}

void paintText(cairo_t* cr, PangoFontMap* fontMap, const PreviewRequest& request) {
    std::unique_ptr<PangoContext, decltype(&g_object_unref)> context(pango_font_map_create_context(fontMap),
                                                                     g_object_unref);
    // Copies cr's transformation and font options into the context before the layout is made from
    // it.
    pango_cairo_update_context(cr, context.get());
    std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout(pango_layout_new(context.get()), g_object_unref);
    auto font = [](const char* description) {
        return std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)>(
            pango_font_description_from_string(description), pango_font_description_free);
    };
    const double margin = 24;
    pango_layout_set_width(layout.get(), static_cast<int>((request.width - 2 * margin) * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);

    auto captionFont = font("DejaVu Sans Bold 13");
    pango_layout_set_font_description(layout.get(), captionFont.get());
    pango_layout_set_text(layout.get(), request.caption.c_str(), -1);
    cairo_move_to(cr, margin, request.height * 0.62 + 14);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
    pango_cairo_show_layout(cr, layout.get());

    auto titleFont = font("DejaVu Sans Bold 30");
    pango_layout_set_font_description(layout.get(), titleFont.get());
    pango_layout_set_text(layout.get(), request.title.c_str(), -1);
    pango_layout_set_height(layout.get(), -2);  // at most two lines, ellipsized
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    double y = request.height * 0.62 + 38;
    // Draws a 2 px offset copy in half-transparent black as a shadow, then the same layout in
    // white over it.
    cairo_move_to(cr, margin + 2, y + 2);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    pango_cairo_show_layout(cr, layout.get());
    cairo_move_to(cr, margin, y);
    cairo_set_source_rgb(cr, 1, 1, 1);
    pango_cairo_show_layout(cr, layout.get());
}

}  // namespace

PreviewPainter::PreviewPainter() : fontMap_(pango_cairo_font_map_new()) {}

// Releases the font map made in the constructor; copying is deleted, so each map has one owner.
PreviewPainter::~PreviewPainter() { g_object_unref(fontMap_); }

std::string PreviewPainter::paintPng(const PreviewRequest& request) {
    auto surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, request.width, request.height);
    auto cr = cairo_create(surface);
    SeededRandom random(request.seed);
    paintBackground(cr, request, random);
    paintShapes(cr, request, random);
    paintText(cr, fontMap_, request);
    cairo_destroy(cr);
    std::string png;
    // A failed encode may already have appended bytes, so they are cleared to keep the
    // empty-on-failure rule.
    if (cairo_surface_write_to_png_stream(surface, appendToString, &png) != CAIRO_STATUS_SUCCESS) png.clear();
    cairo_surface_destroy(surface);
    return png;
}

}  // namespace democatalog
