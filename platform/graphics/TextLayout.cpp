/*
 * Measures, shrinks to fit, draws and checks truncation of text through Pango. Each entry point
 * builds a fresh PangoLayout and passes it through configure, which maps a TextStyle onto
 * wrapping, alignment, width, ellipsizing and a line limit. extent turns the result into a size,
 * so measure and draw agree on how tall the text is. Measuring uses a per-thread context from the
 * default cairo font map. Drawing uses a layout created for the cairo context, given the same
 * unhinted font options. fittingFontSize is a search built on repeated calls to measure.
 */
#include "platform/graphics/TextLayout.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

namespace platform {

namespace {

// Metrics without hinting, so that text measures the same at every scale.
void applyFontOptions(PangoContext* context) {
    // Hinting and metric hinting are off and antialiasing is grey, so glyph advances do not snap
    // to device pixels.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Pango keeps its own copy of the options, which is why they can be destroyed on the next
    // line.
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
}

// Built on the first call in each thread and released with g_object_unref when that thread ends.
PangoContext* measuringContext() {
    // Pango's default font map is per thread; so is this context.
    thread_local std::unique_ptr<PangoContext, void (*)(gpointer)> context(
        [] {
            PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
            applyFontOptions(c);
            return c;
        }(),
        g_object_unref);
    return context.get();
}

// True only for the head, tail and middle truncation modes; clipping and both wrapping modes are
// false.
bool truncates(LineBreakMode mode) {
    return mode == LineBreakMode::byTruncatingHead || mode == LineBreakMode::byTruncatingTail ||
           mode == LineBreakMode::byTruncatingMiddle;
}

// Only byCharWrapping breaks anywhere; every other mode breaks at words and falls back to
// characters. Automatic direction is turned off, so the alignment chosen here is not flipped by
// the text itself.
void configure(PangoLayout* layout, const std::string& text, const TextStyle& style, double width) {
    pango_layout_set_font_description(layout, style.font.pangoDescription());
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    pango_layout_set_wrap(
        layout, style.lineBreakMode == LineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    PangoAlignment align = PANGO_ALIGN_LEFT;
    switch (style.alignment) {
    case TextAlignment::center: align = PANGO_ALIGN_CENTER; break;
    case TextAlignment::right: align = PANGO_ALIGN_RIGHT; break;
    case TextAlignment::natural: align = style.rightToLeft ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT; break;
    // Justified text keeps PANGO_ALIGN_LEFT as its alignment, so a short last line sits at the
    // left.
    case TextAlignment::justified: pango_layout_set_justify(layout, TRUE); break;
    case TextAlignment::left: break;
    }
    pango_layout_set_alignment(layout, align);
    pango_layout_set_auto_dir(layout, FALSE);
    // A single line that must not be truncated gets no width at all: it never wraps, and whatever
    // runs past the rect is cut by draw's clip.
    if (width > 0 && style.numberOfLines == 1 && !truncates(style.lineBreakMode)) {
        pango_layout_set_width(layout, -1);  // one clipped line
    } else if (width > 0) {
        // Width is in Pango units; for example 120.5 points becomes 120.5 × 1024 = 123,392.
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        if (truncates(style.lineBreakMode) || style.numberOfLines == 1) {
            PangoEllipsizeMode mode = style.lineBreakMode == LineBreakMode::byTruncatingHead ? PANGO_ELLIPSIZE_START
                                      : style.lineBreakMode == LineBreakMode::byTruncatingMiddle
                                          ? PANGO_ELLIPSIZE_MIDDLE
                                          : PANGO_ELLIPSIZE_END;
            if (!truncates(style.lineBreakMode)) mode = PANGO_ELLIPSIZE_NONE;
            pango_layout_set_ellipsize(layout, mode);
            // A negative height limits the number of lines: numberOfLines 3 gives -3, so Pango
            // ellipsizes within three lines. An unlimited count uses -1000000, which in practice
            // means no limit.
            pango_layout_set_height(layout, style.numberOfLines > 0 ? -style.numberOfLines : -1000000);
        }
    } else {
        // Without a width the text breaks only at its own line breaks.
        pango_layout_set_width(layout, -1);
    }
}

// Height of the first `lines` lines (all when 0), and width of the widest of them.
Size extent(PangoLayout* layout, int lines) {
    // An unlimited count (0) or a limit at or above the layout's line count uses the whole
    // layout's logical extents.
    int count = pango_layout_get_line_count(layout);
    int used = lines > 0 ? std::min(lines, count) : count;
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    if (used == count) return {logical.width / double(PANGO_SCALE), logical.height / double(PANGO_SCALE)};
    double width = 0, height = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    // Height is the bottom of the last counted line measured from the layout's top. Example: a
    // limit of 2 on five lines of 17 points each gives 34.
    for (int i = 0; i < used; ++i) {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(iter, nullptr, &line);
        width = std::max(width, line.width / double(PANGO_SCALE));
        height = (line.y + line.height) / double(PANGO_SCALE);
        if (!pango_layout_iter_next_line(iter)) break;
    }
    pango_layout_iter_free(iter);
    return {width, height};
}

// The tiny offset keeps rounding noise from adding a point: 20.0000004 becomes 20 rather than 21.
double ceilTo(double v) { return std::ceil(v - 1e-6); }

}  // namespace

Size TextLayout::measure(const std::string& text, const TextStyle& style, double maxWidth) {
    if (text.empty()) return {0, 0};
    PangoLayout* layout = pango_layout_new(measuringContext());
    TextStyle s = style;
    // Without a width nothing wraps, so a multi-line limit is lifted and every explicit line is
    // measured. A one-line limit stays, so only the first line counts.
    if (maxWidth <= 0 && s.numberOfLines != 1) s.numberOfLines = 0;
    configure(layout, text, s, maxWidth);
    Size size = extent(layout, s.numberOfLines);
    g_object_unref(layout);
    // A single unwrapped line can be wider than maxWidth; the size reported is capped at it.
    if (maxWidth > 0) size.width = std::min(size.width, maxWidth);
    return {ceilTo(size.width), ceilTo(size.height)};
}

double TextLayout::fittingFontSize(const std::string& text, const TextStyle& style, double width,
                                   double minimumScaleFactor) {
    // Returned as is when the text already fits, and when there is nothing to fit or no width to
    // fit it to.
    double full = style.font.pointSize();
    if (text.empty() || width <= 0) return full;
    TextStyle probe = style;
    // Clipping turns off ellipsizing, and a width of 0 disables wrapping, so measure returns the
    // text's natural width.
    probe.lineBreakMode = LineBreakMode::byClipping;
    auto fits = [&](double size) {
        probe.font = style.font.withSize(size);
        // The half point of tolerance absorbs the rounding up that measure applies.
        return measure(text, probe, 0).width <= width + 0.5;
    };
    if (fits(full)) return full;
    double low = full * std::clamp(minimumScaleFactor, 0.0, 1.0), high = full;
    if (low <= 0) low = 1;
    // When even the smallest allowed size is too wide, that size is returned anyway.
    if (!fits(low)) return low;
    // `low` always fits and `high` never does. Example: 17 pt with factor 0.5 starts with a gap of
    // 8.5 and stops after 8 halvings, at a gap of about 0.033.
    for (int i = 0; i < 12 && high - low > 0.05; ++i) {
        double mid = (low + high) / 2;
        (fits(mid) ? low : high) = mid;
    }
    return low;
}

void TextLayout::draw(cairo_t* cr, const std::string& text, const TextStyle& style, const Rect& rect) {
    if (text.empty()) return;
    // The layout is created for `cr` so that it renders for its target. The same unhinted options
    // are then applied, and context_changed makes the layout pick them up.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    applyFontOptions(pango_layout_get_context(layout));
    pango_layout_context_changed(layout);
    configure(layout, text, style, rect.width());
    Size size = extent(layout, style.numberOfLines);
    // Centres vertically; a 17-point text in a 44-point rect starts 13.5 below the top. Text
    // taller than the rect starts at the top.
    double y = rect.y() + std::max(0.0, (rect.height() - size.height) / 2);
    // Saving before the clip lets the restore below undo both the clip and the colour.
    cairo_save(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    cairo_set_source_rgba(cr, style.color.red, style.color.green, style.color.blue, style.color.alpha);
    cairo_move_to(cr, rect.x(), y);
    // This happens when the text wraps past the line limit without being ellipsized, so Pango
    // still holds every line.
    if (style.numberOfLines > 0 && pango_layout_get_line_count(layout) > style.numberOfLines) {
        // Clipping mode: draw only the lines that fit the limit.
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        for (int i = 0; i < style.numberOfLines; ++i) {
            int baseline = pango_layout_iter_get_baseline(iter);
            PangoRectangle line;
            pango_layout_iter_get_line_extents(iter, nullptr, &line);
            // The iterator's baseline and line x are relative to the layout's origin, so each line
            // is placed from rect.x and the centred y.
            cairo_move_to(cr, rect.x() + line.x / double(PANGO_SCALE), y + baseline / double(PANGO_SCALE));
            pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
            if (!pango_layout_iter_next_line(iter)) break;
        }
        pango_layout_iter_free(iter);
    } else {
        pango_cairo_show_layout(cr, layout);
    }
    cairo_restore(cr);
    g_object_unref(layout);
}

// Uses the same configure as draw, so the answer matches what draw would show in that width.
bool TextLayout::isTruncated(const std::string& text, const TextStyle& style, double width) {
    if (text.empty()) return false;
    PangoLayout* layout = pango_layout_new(measuringContext());
    configure(layout, text, style, width);
    bool cut = pango_layout_is_ellipsized(layout) ||
               (style.numberOfLines > 0 && pango_layout_get_line_count(layout) > style.numberOfLines);
    // A single line that is not truncated has no width in configure, so neither check above can
    // fire. Its natural width is compared with `width` instead, with the same half-point tolerance
    // as fittingFontSize.
    if (!cut && style.numberOfLines == 1 && !truncates(style.lineBreakMode)) {
        PangoRectangle logical;
        pango_layout_set_width(layout, -1);
        pango_layout_get_extents(layout, nullptr, &logical);
        cut = logical.width / double(PANGO_SCALE) > width + 0.5;
    }
    g_object_unref(layout);
    return cut;
}

}  // namespace platform
