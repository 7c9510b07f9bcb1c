// ui_bench [--frames N] [--layout-only | --draw-only]
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "app/shell/ScreenAppearance.h"
#include "bench/app/BenchSupport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Blur.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RootView.h"
#include "platform/ui/VisualEffectView.h"

using namespace platform;
using benchsupport::Clock;
using benchsupport::msSince;
using benchsupport::threadCpuMs;

namespace {

// CPU time of the calling thread and wall time, both in milliseconds.
struct Timing {
    double cpu;
    double wall;
};

// Medians of `runs` timings of `work`, in ms.
Timing median(int runs, const std::function<void()>& work) {
    std::vector<double> cpu, wall;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        // Thread CPU time leaves out work done on other threads, while wall time includes it and
        // any waiting.
        double c0 = threadCpuMs();
        work();
        cpu.push_back(threadCpuMs() - c0);
        wall.push_back(msSince(t0));
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    // size() / 2 picks the middle for odd counts and the upper middle for even ones, so four
    // sorted runs give index 2; callers pass at least one run.
    return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

// A single timing, for steps that run only once, such as the first layout pass.
Timing once(const std::function<void()>& work) { return median(1, work); }

// Medians of `runs` timings of each of `works`, taken in turn, so that a busy spell of the
// machine weighs on all of them alike.
std::vector<Timing> medians(int runs, const std::vector<std::function<void()>>& works) {
    std::vector<std::vector<double>> cpu(works.size()), wall(works.size());
    // The outer loop is the run and the inner loop the work, so run i of every work happens before
    // run i + 1 of any.
    for (int i = 0; i < runs; ++i) {
        for (std::size_t w = 0; w < works.size(); ++w) {
            auto t0 = Clock::now();
            double c0 = threadCpuMs();
            works[w]();
            cpu[w].push_back(threadCpuMs() - c0);
            wall[w].push_back(msSince(t0));
        }
    }
    std::vector<Timing> out;
    for (std::size_t w = 0; w < works.size(); ++w) {
        std::sort(cpu[w].begin(), cpu[w].end());
        std::sort(wall[w].begin(), wall[w].end());
        out.push_back({cpu[w][cpu[w].size() / 2], wall[w][wall[w].size() / 2]});
    }
    return out;
}

// Turns off autoresizing-mask translation so only the constraints activated later place the view,
// and returns the same pointer for use within one expression.
std::shared_ptr<View> constrained(std::shared_ptr<View> v) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

// 500 views: 100 rows of a label, an icon, a value and a divider, plus the row itself,
// chained top to bottom with inequalities, priorities and intrinsic sizes.
void layoutBench() {
    auto root = View::make<RootView>(Device::phone());
    // Each row's top constraint is kept so one constant can be changed later without rebuilding
    // the tree.
    std::vector<LayoutConstraintPtr> tops;
    std::shared_ptr<View> previous;
    auto build = Clock::now();
    // Build time is taken by hand around the loop because building is one pass that cannot be
    // repeated on the same tree.
    double buildCpu = threadCpuMs();
    for (int r = 0; r < 100; ++r) {
        auto row = constrained(View::make<View>());
        root->addSubview(row);
        auto title = View::make<Label>();
        // Labels get the flag directly, since constrained() would hand them back as plain View
        // pointers and setText needs the Label type.
        title->setTranslatesAutoresizingMaskIntoConstraints(false);
        title->setText("Server " + std::to_string(r));
        auto value = View::make<Label>();
        value->setTranslatesAutoresizingMaskIntoConstraints(false);
        value->setText("192.168.0." + std::to_string(r));
        // Higher horizontal hugging on the value makes it resist growing past its text width when
        // the row has spare room.
        value->setContentHuggingPriority(LayoutPriority::defaultHigh, LayoutConstraintAxis::horizontal);
        auto icon = constrained(View::make<View>());
        auto divider = constrained(View::make<View>());
        for (auto& v : std::vector<std::shared_ptr<View>>{title, value, icon, divider}) row->addSubview(v);
        // The first row hangs from the safe-area top and each later row sits 8 points under the
        // previous one, chaining all 100 rows into one column.
        auto top = previous ? row->topAnchor().constraintEqualTo(previous->bottomAnchor(), 8)
                            : row->topAnchor().constraintEqualTo(root->safeAreaLayoutGuide().topAnchor());
        tops.push_back(top);
        // The 44-point height is only a wish at defaultHigh priority; the required rule "row
        // height >= title height + 12" wins when a title is taller than 32 points.
        auto wish = row->heightAnchor().constraintEqualToConstant(44);
        wish->setPriority(LayoutPriority::defaultHigh);
        LayoutConstraint::activate({
            top,
            wish,
            row->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
            row->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -16),
            row->heightAnchor().constraintGreaterThanOrEqualTo(title->heightAnchor(), 1, 12),
            icon->leadingAnchor().constraintEqualTo(row->leadingAnchor()),
            icon->centerYAnchor().constraintEqualTo(row->centerYAnchor()),
            icon->widthAnchor().constraintEqualToConstant(24),
            icon->heightAnchor().constraintEqualTo(icon->widthAnchor()),
            title->leadingAnchor().constraintEqualTo(icon->trailingAnchor(), 8),
            title->centerYAnchor().constraintEqualTo(row->centerYAnchor()),
            value->leadingAnchor().constraintGreaterThanOrEqualTo(title->trailingAnchor(), 8),
            value->trailingAnchor().constraintEqualTo(row->trailingAnchor()),
            value->centerYAnchor().constraintEqualTo(row->centerYAnchor()),
            divider->leadingAnchor().constraintEqualTo(title->leadingAnchor()),
            divider->trailingAnchor().constraintEqualTo(row->trailingAnchor()),
            divider->bottomAnchor().constraintEqualTo(row->bottomAnchor()),
            divider->heightAnchor().constraintEqualToConstant(1),
        });
        previous = row;
    }
    Timing buildMs{threadCpuMs() - buildCpu, msSince(build)};
    // The first pass is timed once, since later calls start from a tree that is already laid out.
    Timing firstMs = once([&] { root->layoutIfNeeded(); });
    // Incremental: one constant changes, the solver updates in place.
    int flip = 0;
    Timing changeMs = median(21, [&] {
        // The constant alternates: ++flip gives 1, 2, 3 and so on, odd counts set 8 + 10 = 18 and
        // even counts set 8.
        tops[50]->setConstant(8 + (++flip % 2) * 10);
        root->layoutIfNeeded();
    });
    // Rotation-like resize: the root's frame changes and everything follows.
    Timing resizeMs = median(11, [&] {
        // flip carries on from the 21 changes above, so the first resize has ++flip = 22 and sets
        // width 390; after that the widths alternate between 844 and 390.
        root->setFrame({0, 0, (++flip % 2) ? 844.0 : 390.0, 844});
        root->layoutIfNeeded();
    });
    std::printf("layout, 500 views in 100 rows                   cpu ms    wall ms\n");
    std::printf("  build the tree and activate constraints   %8.2f   %8.2f\n", buildMs.cpu, buildMs.wall);
    std::printf("  first solve and layout pass                %8.2f   %8.2f\n", firstMs.cpu, firstMs.wall);
    std::printf("  change one constant, re-solve, lay out     %8.2f   %8.2f  (median)\n", changeMs.cpu, changeMs.wall);
    std::printf("  resize the root, re-solve, lay out         %8.2f   %8.2f  (median)\n", resizeMs.cpu, resizeMs.wall);
}

// A 600 by 400 picture drawn in code: a diagonal gradient under 40 translucent white circles,
// centres stepped by 97 and 53 modulo the size and radii from 20 to 59.
ImagePtr picture() {
    int w = 600, h = 400;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.2, 0.1, 0.4);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.9, 0.5, 0.3);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    for (int i = 0; i < 40; ++i) {
        cairo_set_source_rgba(cr, 1, 1, 1, 0.1);
        cairo_arc(cr, (i * 97) % w, (i * 53) % h, 20 + i, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    ImagePtr image = Image::fromSurface(s, 3);
    // The local surface reference is dropped once Image::fromSurface has returned.
    cairo_surface_destroy(s);
    return image;
}

// A phone screen of eight picture cards (gradient, rounded corners, picture, heart, title) under
// a blurred top bar.
std::shared_ptr<RootView> cardScreen() {
    auto root = View::make<RootView>(Device::phone());
    velmora::applyScreenBackground(*root);
    // One picture is made and shared by all eight image views.
    ImagePtr pic = picture();
    std::vector<std::shared_ptr<View>> cards;
    for (int i = 0; i < 8; ++i) {
        auto card = constrained(View::make<View>());
        card->layer().setCornerRadius(24);
        card->setClipsToBounds(true);
        auto image = constrained(View::make<ImageView>());
        std::static_pointer_cast<ImageView>(image)->setImage(pic);
        image->layer().setCornerRadius(16);
        image->setClipsToBounds(true);
        auto heart = constrained(View::make<ImageView>());
        std::static_pointer_cast<ImageView>(heart)->setImage(Image::named(i % 2 ? "like-btn-true" : "like-btn-false"));
        auto title = View::make<Label>();
        title->setTranslatesAutoresizingMaskIntoConstraints(false);
        title->setText("Catalog item number " + std::to_string(i + 1) + " with a longer title");
        title->setFont(Font::named("TitilliumWeb-SemiBold", 18));
        title->setTextColor(Color::rgba8(0xFC, 0xFA, 0xFE));
        title->setNumberOfLines(3);
        title->setTextAlignment(TextAlignment::center);
        card->addSubview(image);
        card->addSubview(heart);
        card->addSubview(title);
        root->addSubview(card);
        // Card i sits in row i / 2 and column i % 2, so card 5 is in row 2, right column.
        int r = i / 2, c = i % 2;
        // Left cards start 16 points from the root's edge and right cards 12 points after their
        // left neighbour; the first row starts 60 points below the safe-area top and later rows 12
        // points under the card above.
        LayoutConstraint::activate({
            c == 0 ? card->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16)
                   : card->leadingAnchor().constraintEqualTo(cards[i - 1]->trailingAnchor(), 12),
            r == 0 ? card->topAnchor().constraintEqualTo(root->safeAreaLayoutGuide().topAnchor(), 60)
                   : card->topAnchor().constraintEqualTo(cards[i - 2]->bottomAnchor(), 12),
            card->heightAnchor().constraintEqualToConstant(170),
            image->topAnchor().constraintEqualTo(card->topAnchor(), 9),
            image->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 9),
            image->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -9),
            image->heightAnchor().constraintEqualToConstant(100),
            heart->widthAnchor().constraintEqualToConstant(32),
            heart->heightAnchor().constraintEqualToConstant(32),
            heart->topAnchor().constraintEqualTo(image->topAnchor(), 8),
            heart->leadingAnchor().constraintEqualTo(image->leadingAnchor(), 8),
            title->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 12),
            title->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -12),
            title->topAnchor().constraintEqualTo(image->bottomAnchor(), 8),
        });
        // Right cards take the left card's width and a 16-point right margin, which fixes both
        // widths: for a 390-point root, 2w + 16 + 12 + 16 = 390 gives w = 173.
        if (c == 1) {
            card->widthAnchor().constraintEqualTo(cards[i - 1]->widthAnchor())->setActive(true);
            card->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -16)->setActive(true);
        }
        cards.push_back(card);
    }
    // The bar is added after the cards, so it is the last root subview and lies above them.
    auto bar = View::make<VisualEffectView>(BlurEffect{BlurEffect::Style::dark});
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(bar);
    auto title = View::make<Label>();
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    title->setText("Mods");
    title->setFont(Font::named("TitilliumWeb-SemiBold", 22));
    title->setTextColor(Color::white());
    // The bar title goes into the effect view's content view, where PlainCairoFrame looks for it
    // as the first subview.
    bar->contentView().addSubview(title);
    LayoutConstraint::activate({
        bar->topAnchor().constraintEqualTo(root->topAnchor()),
        bar->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        bar->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        bar->heightAnchor().constraintEqualToConstant(100),
        title->centerXAnchor().constraintEqualTo(bar->centerXAnchor()),
        title->bottomAnchor().constraintEqualTo(bar->bottomAnchor(), -10),
    });
    // Layout runs before returning, so the frames that applyCardGradient and PlainCairoFrame read
    // are settled.
    root->layoutIfNeeded();
    for (auto& card : cards) velmora::applyCardGradient(*card);
    return root;
}

// The card screen's picture drawn by hand with Cairo and Pango, the yardstick of the renderer's
// full redraw. What a hand-written program keeps between frames is made beforehand: the decoded
// picture, the background and heart art rasterised at their pixel sizes, the font descriptions
// and the geometry. Each frame then paints the background, each card's gradient in its rounded
// shape, its picture scaled into a rounded clip (with the filter given: the renderer takes the
// bilinear one for this shrink of 0.75), its heart and its wrapped, centred title, and the bar:
// the frame under it downscaled by four, blurred with the renderer's box blur (platform
// graphics, no view code), scaled back, tinted, with its title.
class PlainCairoFrame {
public:
    // The pixel size is the root's size times three, rounded up: a 390 by 844 root gives 1170 by
    // 2532.
    PlainCairoFrame(View& root, cairo_filter_t pictureFilter) : filter_(pictureFilter) {
        width_ = int(std::ceil(root.bounds().width() * kScale));
        height_ = int(std::ceil(root.bounds().height() * kScale));
        frame_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
        const auto& views = root.subviews();
        // Root subview 0 is taken as the background ImageView and rasterised once at full frame
        // size; a view of another type makes the reference dynamic_cast throw std::bad_cast.
        background_ = rasterise(*dynamic_cast<ImageView&>(*views[0]).image(), width_, height_);
        for (std::size_t i = 1; i < views.size(); ++i) {
            View& v = *views[i];
            // The visual effect view is found by its type wherever it sits after index 0; every
            // other subview is read as a card holding image, heart and title at subviews 0, 1 and
            // 2.
            if (auto* bar = dynamic_cast<VisualEffectView*>(&v)) {
                bar_ = v.frame();
                tint_ = bar->effect()->tint();
                blurRadius_ = bar->effect()->radius();
                auto& title = dynamic_cast<Label&>(*bar->contentView().subviews()[0]);
                // Child frames are moved into root coordinates by adding the parent's origin,
                // since draw() paints in root points.
                barTitle_ = {title.text(), title.font().pangoDescription(),
                             title.frame().offsetBy(v.frame().x(), v.frame().y())};
                continue;
            }
            Card card;
            card.frame = v.frame();
            auto& image = dynamic_cast<ImageView&>(*v.subviews()[0]);
            auto& heart = dynamic_cast<ImageView&>(*v.subviews()[1]);
            auto& title = dynamic_cast<Label&>(*v.subviews()[2]);
            card.image = image.frame().offsetBy(card.frame.x(), card.frame.y());
            // The picture surface is used as the image holds it, while the heart is redrawn at its
            // pixel size, 32 points giving 96 pixels.
            card.picture = image.image()->surface();
            card.heartFrame = heart.frame().offsetBy(card.frame.x(), card.frame.y());
            card.heart = rasterise(*heart.image(), int(std::lround(card.heartFrame.width() * kScale)),
                                   int(std::lround(card.heartFrame.height() * kScale)));
            card.title = {title.text(), title.font().pangoDescription(),
                          title.frame().offsetBy(card.frame.x(), card.frame.y())};
            cards_.push_back(std::move(card));
        }
    }
    // Only the surfaces this class created are destroyed: hearts, background and frame; the
    // picture surfaces come from the images.
    ~PlainCairoFrame() {
        for (auto& card : cards_) cairo_surface_destroy(card.heart);
        cairo_surface_destroy(background_);
        cairo_surface_destroy(frame_);
    }
    // Copying is deleted since two copies would destroy the same surfaces.
    PlainCairoFrame(const PlainCairoFrame&) = delete;
    PlainCairoFrame& operator=(const PlainCairoFrame&) = delete;

    void draw() {
        cairo_t* cr = cairo_create(frame_);
        // SOURCE replaces every pixel of the previous frame with the background, so no separate
        // clear is needed; OVER then blends everything drawn after it.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, background_, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // From here on coordinates are in points, and kScale maps them to pixels.
        cairo_scale(cr, kScale, kScale);
        for (const Card& card : cards_) {
            const Rect& f = card.frame;
            // A horizontal gradient across the card's own width, built and destroyed every frame.
            cairo_pattern_t* gradient = cairo_pattern_create_linear(f.minX(), 0, f.maxX(), 0);
            cairo_pattern_add_color_stop_rgb(gradient, 0, 0x6E / 255.0, 0x4E / 255.0, 0xDD / 255.0);
            cairo_pattern_add_color_stop_rgb(gradient, 1, 0x9B / 255.0, 0x5A / 255.0, 0xE2 / 255.0);
            roundedRect(cr, f, 24);
            cairo_set_source(cr, gradient);
            cairo_fill(cr);
            cairo_pattern_destroy(gradient);

            cairo_save(cr);
            roundedRect(cr, card.image, 16);
            cairo_clip(cr);
            // The picture's pixel size is scaled onto the image frame; PAD extension makes the
            // filter sample edge pixels instead of transparency at the borders.
            cairo_translate(cr, card.image.x(), card.image.y());
            cairo_scale(cr, card.image.width() / cairo_image_surface_get_width(card.picture),
                        card.image.height() / cairo_image_surface_get_height(card.picture));
            cairo_set_source_surface(cr, card.picture, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), filter_);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_paint(cr);
            cairo_restore(cr);

            cairo_save(cr);
            cairo_translate(cr, card.heartFrame.x(), card.heartFrame.y());
            // Undoes the frame scale so the pre-rasterised heart lands pixel for pixel.
            cairo_scale(cr, 1 / kScale, 1 / kScale);
            cairo_set_source_surface(cr, card.heart, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);

            drawText(cr, card.title, 3, PANGO_ALIGN_CENTER, {0xFC / 255.0, 0xFA / 255.0, 0xFE / 255.0});
        }
        // The bar is drawn after the cards because it blurs what is already painted under it, and
        // its title goes on top of the tint.
        drawBar(cr);
        drawText(cr, barTitle_, 1, PANGO_ALIGN_LEFT, {1, 1, 1});
        cairo_destroy(cr);
        // Flushes so the pixels are complete in frame_ when draw() returns.
        cairo_surface_flush(frame_);
    }

private:
    static constexpr double kScale = 3;
    struct Text {
        std::string text;
        // The pointer the label's font returned is stored as is, so those fonts have to outlive
        // this object.
        const PangoFontDescription* font = nullptr;
        Rect frame;
    };
    struct Card {
        Rect frame, image, heartFrame;
        cairo_surface_t* picture = nullptr;
        cairo_surface_t* heart = nullptr;
        Text title;
    };
    struct Rgb {
        double r, g, b;
    };

    // Returns a new w by h surface with the image drawn across it; the caller destroys it.
    static cairo_surface_t* rasterise(const Image& image, int w, int h) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* c = cairo_create(s);
        image.draw(c, {0, 0, double(w), double(h)});
        cairo_destroy(c);
        return s;
    }

    static void roundedRect(cairo_t* cr, const Rect& r, double radius) {
        // Four quarter arcs clockwise from the top right; the new sub-path keeps any current point
        // from joining the outline, and radius should be at most half the width and height.
        cairo_new_sub_path(cr);
        cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
        cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
        cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
        cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    }

    static void drawText(cairo_t* cr, const Text& t, int lines, PangoAlignment align, Rgb color) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, t.font);
        pango_layout_set_text(layout, t.text.c_str(), int(t.text.size()));
        // Width is in Pango units, PANGO_SCALE per point; the negative height caps the text at
        // `lines` lines, ellipsised at the end.
        pango_layout_set_width(layout, int(t.frame.width() * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout, -lines);
        pango_layout_set_alignment(layout, align);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        cairo_set_source_rgb(cr, color.r, color.g, color.b);
        // Centres the text block vertically: a 40-point frame with 24-point text starts 8 points
        // down, and text taller than the frame starts at its top.
        cairo_move_to(cr, t.frame.x(), t.frame.y() + std::max(0.0, (t.frame.height() - h) / 2));
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }

    void drawBar(cairo_t* cr) {
        constexpr int kDown = 4;
        // The bar in pixels: the start is truncated and the end rounded up, so partly covered
        // pixels are included.
        int x0 = int(bar_.minX() * kScale), y0 = int(bar_.minY() * kScale);
        int x1 = int(std::ceil(bar_.maxX() * kScale)), y1 = int(std::ceil(bar_.maxY() * kScale));
        // Division by four rounded up: a bar 1170 pixels wide gives (1170 + 3) / 4 = 293.
        int sw = (x1 - x0 + kDown - 1) / kDown, sh = (y1 - y0 + kDown - 1) / kDown;
        // Pending drawing into frame_ is flushed before frame_ is read as a source.
        cairo_surface_flush(frame_);
        cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
        cairo_t* sc = cairo_create(small);
        cairo_scale(sc, 1.0 / kDown, 1.0 / kDown);
        // Offset by the bar's pixel origin, so the small surface holds only the region under the
        // bar; PAD keeps its edges from fading.
        cairo_set_source_surface(sc, frame_, -x0, -y0);
        cairo_pattern_set_extend(cairo_get_source(sc), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(sc), CAIRO_FILTER_FAST);
        cairo_paint(sc);
        cairo_destroy(sc);
        // Radius in small-surface pixels is blurRadius_ times 3 / 4 / 3, so 20 points give 5, and
        // never less than 1.
        Blur::boxBlur(small, std::max(1, int(std::lround(blurRadius_ * kScale / kDown / 3))));
        cairo_save(cr);
        cairo_rectangle(cr, bar_.x(), bar_.y(), bar_.width(), bar_.height());
        cairo_clip(cr);
        // The clip is set in points, then the matrix is reset to raw pixels, so the small surface
        // lands at x0, y0 and is scaled up fourfold with bilinear smoothing.
        cairo_identity_matrix(cr);
        cairo_translate(cr, x0, y0);
        cairo_scale(cr, kDown, kDown);
        cairo_set_source_surface(cr, small, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        // restore brings back the point scale, so the tint rectangle below is in points again.
        cairo_restore(cr);
        cairo_rectangle(cr, bar_.x(), bar_.y(), bar_.width(), bar_.height());
        cairo_set_source_rgba(cr, tint_.red, tint_.green, tint_.blue, tint_.alpha);
        cairo_fill(cr);
        cairo_surface_destroy(small);
    }

    cairo_filter_t filter_;
    int width_ = 0, height_ = 0;
    cairo_surface_t* frame_ = nullptr;
    cairo_surface_t* background_ = nullptr;
    std::vector<Card> cards_;
    Rect bar_;
    Color tint_;
    double blurRadius_ = 0;
    Text barTitle_;
};

void drawBench(int frames) {
    auto root = cardScreen();
    // Two hand-drawn versions that differ only in the picture filter.
    PlainCairoFrame plain(*root, CAIRO_FILTER_BILINEAR);
    PlainCairoFrame plainGood(*root, CAIRO_FILTER_GOOD);
    Renderer full(3);
    // With caching off every frame is a full redraw; the cached renderer is primed by one render
    // so its timed frames are composites.
    full.setCachingEnabled(false);
    Renderer cached(3);
    cached.render(*root);  // fills the caches
    // The two plain frames and the full render are interleaved, while the cached composite is
    // timed on its own after them.
    auto taken = medians(frames, {[&] { plain.draw(); }, [&] { plainGood.draw(); }, [&] { full.render(*root); }});
    Timing plainMs = taken[0], plainGoodMs = taken[1], fullMs = taken[2];
    Timing cachedMs = median(frames, [&] { cached.render(*root); });
    // One card's title changes each frame: that view alone is drawn again.
    auto* label = dynamic_cast<Label*>(root->subviews()[1]->subviews()[2].get());
    int n = 0;
    // The label is root subview 1, the first card, at its subview 2, the title; n rises each
    // frame, so every frame brings a new text.
    Timing oneChangeMs = median(frames, [&] {
        label->setText("Catalog item " + std::to_string(++n));
        cached.render(*root);
    });
    std::printf("drawing, 8 picture cards + blurred bar, phone at 3x   cpu ms    wall ms   (per frame, median of %d)\n",
                frames);
    std::printf("  the same picture by plain Cairo calls      %8.2f   %8.2f  (blur included)\n", plainMs.cpu,
                plainMs.wall);
    std::printf("  the same by plain Cairo, \"good\" filter     %8.2f   %8.2f  (pictures by box convolution)\n",
                plainGoodMs.cpu, plainGoodMs.wall);
    std::printf("  full redraw                                %8.2f   %8.2f  (%.2fx plain Cairo)\n", fullMs.cpu,
                fullMs.wall, fullMs.cpu / plainMs.cpu);
    std::printf("  composite from cached content              %8.2f   %8.2f\n", cachedMs.cpu, cachedMs.wall);
    std::printf("  composite, one card's title changed        %8.2f   %8.2f\n", oneChangeMs.cpu, oneChangeMs.wall);
    // The goal compares CPU medians, so waiting on the machine does not count toward it.
    std::printf("  goal: full redraw <= 1.5x plain Cairo (cpu): %s\n",
                fullMs.cpu <= 1.5 * plainMs.cpu ? "met" : "NOT met");
    std::printf("  goal <= 8 ms per frame (cached composite, cpu): %s\n", cachedMs.cpu <= 8 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 31;
    bool layout = true, draw = true;
    // An unknown argument, or --frames with nothing after it, prints the usage and exits with
    // status 2.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--layout-only"))
            draw = false;
        else if (!std::strcmp(argv[i], "--draw-only"))
            layout = false;
        else {
            std::fprintf(stderr, "usage: ui_bench [--frames N] [--layout-only | --draw-only]\n");
            return 2;
        }
    }
    RunLoop::main().useVirtualClock();
    // The phone is made the current device before layoutBench and drawBench build their views.
    Device::setCurrent(Device::phone());
    if (layout) layoutBench();
    if (draw) drawBench(frames);
    return 0;
}
