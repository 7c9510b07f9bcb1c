/*
 * Builds the pages of a visual gallery that exercises the platform's views, layers, labels,
 * images, activity indicators, blur effects and animations, plus a mock of the catalog screen and
 * a sheet of named assets. Each page function receives a root view and fills it. Most pages go
 * through Column, which stacks a title, captions and rows top to bottom with Auto Layout and
 * remembers the last placed item so the next one attaches below it. Small helpers make labels,
 * coloured boxes and captioned specimen cells. samplePicture draws a cairo scene used as test
 * imagery, and sizes grow by k() on a tablet.
 */
#include "tools/gallery/GalleryPages.h"

#include <cairo.h>

#include <cmath>

#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutHelpers.h"
#include "platform/ui/VisualEffectView.h"

using namespace platform;

namespace gallery {

namespace {

// The app's palette.
const Color& kBackground = velmora::appBackground();
const Color& kSurface = velmora::surfaceBackground();
const Color& kPurple = velmora::accentPurple();
const Color& kText = velmora::primaryText();
const Color& kGrey = velmora::inactiveGrey();
const Color& kRed = velmora::failureRed();
const Color& kGreen = velmora::successGreen();

bool pad() { return Device::current().isPad(); }
// Example: 52 * k() gives 83.2 points on a tablet and 52 on a phone.
double k() { return pad() ? 1.6 : 1.0; }  // sizes grow on the tablet

// Turns off autoresizing-mask constraints so the view is placed only by the constraints activated
// later, and returns the same pointer so it can wrap a make<> call.
std::shared_ptr<View> constrained(std::shared_ptr<View> v) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

// Builds a constraint-ready label in the given face and size. The face defaults to the regular
// weight and the colour to the primary text colour.
std::shared_ptr<Label> label(const std::string& text, double size, Color color = kText,
                             const char* face = "TitilliumWeb-Regular") {
    auto l = View::make<Label>();
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    l->setText(text);
    l->setFont(Font::named(face, size));
    l->setTextColor(color);
    return l;
}

// Makes a plain constraint-ready view with a fill and a corner radius, where radius 0 leaves
// square corners. Its size must come from the caller's constraints.
std::shared_ptr<View> box(Color color, double radius = 0) {
    auto v = constrained(View::make<View>());
    v->setBackgroundColor(color);
    v->layer().setCornerRadius(radius);
    return v;
}

// A picture made here: a sunset-like gradient with a disc and a horizon, decoded from PNG bytes.
ImagePtr samplePicture(int w = 320, int h = 200) {
    // Draws on a w x h bitmap, in order: a vertical gradient sky, a filled disc, a wavy dark
    // horizon band and a white frame, each painted over the previous. Everything is scaled from w
    // and h, so other sizes keep the same composition.
    Bitmap b(w, h);
    cairo_t* cr = cairo_create(b.surface());
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.12, 0.35);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.95, 0.45, 0.35);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    cairo_set_source_rgb(cr, 1, 0.85, 0.4);
    // With the defaults the disc has radius 40 and is centred at (217.6, 110), right of centre and
    // partly hidden by the horizon drawn next.
    cairo_arc(cr, w * 0.68, h * 0.55, h * 0.2, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.08, 0.14);
    cairo_move_to(cr, 0, h * 0.75);
    // Points every 8 pixels from x 0 to w, at y = h * (0.72 + 0.05 * sin(x / 23)), which swings
    // between 134 and 154 for h 200. The two lines that follow close the band along the bottom
    // edge before the fill.
    for (int x = 0; x <= w; x += 8) cairo_line_to(cr, x, h * (0.72 + 0.05 * std::sin(x / 23.0)));
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 4);
    // The rectangle is inset by 2 and stroked 4 wide, so the stroke's outer edge meets the bitmap
    // edge.
    cairo_rectangle(cr, 2, 2, w - 4, h - 4);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // The images page calls the default 320 x 200 bitmap a 160 x 100 picture, matching the factor
    // 2 passed here.
    return Image::fromData(b.pngData(), 2);
}

// Stacks items down the screen, each pinned to the side margins, under a caption.
class Column {
public:
    // Paints the root with the app background and picks the side margin: 48 on a tablet, 16 on a
    // phone. The root is held by reference, so the Column must not outlive it.
    explicit Column(RootView& root) : root_(root) {
        root.setBackgroundColor(kBackground);
        double side = pad() ? 48 : 16;
        margin_ = side;
    }

    void title(const std::string& text) {
        // Bold title at 40 or 26 points with its intrinsic height, 8 below the previous item.
        auto t = label(text, (pad() ? 40 : 26), kText, "TitilliumWeb-Bold");
        place(t, -1, 8);
    }

    void caption(const std::string& text) {
        // Zero lines lets the grey caption wrap to as many lines as the margins need. The 14-point
        // gap above separates sections.
        auto c = label(text, pad() ? 20 : 13, kGrey);
        c->setNumberOfLines(0);
        place(c, -1, 14);
    }

    // height < 0: the item's own (intrinsic) height.
    void place(const std::shared_ptr<View>& v, double height, double spacing = 6) {
        // Pins the view between the side margins. The first placed item hangs 8 below the
        // safe-area top, and each later one hangs `spacing` below the last placed item, so items
        // appear in call order. Nothing ties the last item to the root's bottom; the stack just
        // grows downward.
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root_.addSubview(v);
        LayoutConstraint::activate({
            v->leadingAnchor().constraintEqualTo(root_.leadingAnchor(), margin_),
            v->trailingAnchor().constraintEqualTo(root_.trailingAnchor(), -margin_),
            last_ ? v->topAnchor().constraintEqualTo(last_->bottomAnchor(), spacing)
                  : v->topAnchor().constraintEqualTo(root_.safeAreaLayoutGuide().topAnchor(), 8),
        });
        // A negative height adds no height constraint and leaves the intrinsic size in charge,
        // while 0 means a real zero height.
        if (height >= 0) v->heightAnchor().constraintEqualToConstant(height)->setActive(true);
        // Remembered so the next place() or row() attaches beneath this view.
        last_ = v;
    }

    // Items side by side with equal widths in one row of `height`.
    std::shared_ptr<View> row(const std::vector<std::shared_ptr<View>>& items, double height, double gap = 10) {
        // Chains items left to right inside a new container. Each fills the container's height,
        // follows the previous one's trailing edge by `gap` and matches its width. Example: four
        // items in a 343-wide row with gap 10 each get (343 - 30) / 4 = 78.25.
        auto r = constrained(View::make<View>());
        std::shared_ptr<View> previous;
        for (const auto& item : items) {
            item->setTranslatesAutoresizingMaskIntoConstraints(false);
            r->addSubview(item);
            LayoutConstraint::activate({
                item->topAnchor().constraintEqualTo(r->topAnchor()),
                item->bottomAnchor().constraintEqualTo(r->bottomAnchor()),
                previous ? item->leadingAnchor().constraintEqualTo(previous->trailingAnchor(), gap)
                         : item->leadingAnchor().constraintEqualTo(r->leadingAnchor()),
            });
            if (previous) item->widthAnchor().constraintEqualTo(previous->widthAnchor())->setActive(true);
            previous = item;
        }
        // Closing the chain at the trailing edge is what fixes the shared width. An empty list
        // adds no constraint, and the empty container is still placed.
        if (previous) previous->trailingAnchor().constraintEqualTo(r->trailingAnchor())->setActive(true);
        // The row goes through place(), so it stacks like any item and becomes last_.
        place(r, height);
        return r;
    }

private:
    // Borrowed root; every placed view is added to it.
    RootView& root_;
    // Null until the first place(). It decides whether the next item hangs below it or below the
    // safe-area top.
    std::shared_ptr<View> last_;
    // The constructor always overwrites this with the device's margin.
    double margin_ = 16;
};

// A framed cell holding `content` centred at `size`, with a caption under it.
std::shared_ptr<View> specimen(const std::shared_ptr<View>& content, Size size, const std::string& text) {
    // Surface-coloured rounded cell. The content is centred but lifted by 10 * k() (16 on a
    // tablet) to clear the caption, and is fixed at `size` whatever its intrinsic size. The
    // caption is centred, capped at 2 lines and pinned 4 inside the bottom and sides. The cell
    // gets no size of its own; row() supplies it.
    auto cell = constrained(View::make<View>());
    cell->setBackgroundColor(kSurface);
    cell->layer().setCornerRadius(10);
    cell->addSubview(content);
    centerIn(*content, *cell, {0, -10 * k()});
    fixSize(*content, size);
    auto c = label(text, pad() ? 16 : 11, kGrey);
    c->setTextAlignment(TextAlignment::center);
    c->setNumberOfLines(2);
    cell->addSubview(c);
    pin(*c, *cell, {.leading = 4, .bottom = 4, .trailing = 4});
    return cell;
}

void viewsPage(RootView& root) {
    Column col(root);
    col.title("Views and layers");
    // s is each specimen's side and h the row height: 52 and 92 on a phone, 83.2 and 147.2 on a
    // tablet.
    double s = 52 * k(), h = 92 * k();
    col.caption("Background, corner radius 16, top corners only, border 2 with radius, border 0");
    auto masked = box(kPurple, 16);
    // Only the two top corners take the 16 radius; the bottom stays square.
    masked->layer().setMaskedCorners(CornerMask::layerMinXMinYCorner | CornerMask::layerMaxXMinYCorner);
    // The clear fill leaves only the green border visible.
    auto bordered = box(Color::clear(), 16);
    bordered->layer().setBorderWidth(2);
    bordered->layer().setBorderColor(kGreen);
    col.row({specimen(box(kPurple), {s, s}, "plain"), specimen(box(kPurple, 16), {s, s}, "radius 16"),
             specimen(masked, {s, s}, "top corners"), specimen(bordered, {s, s}, "border")},
            h);

    col.caption("Clipping off and on (a child spilling out), alpha 1 / 0.6 / 0.3");
    auto loose = box(kSurface.interpolated(kText, 0.2), 12);
    auto tight = box(kSurface.interpolated(kText, 0.2), 12);
    tight->setClipsToBounds(true);
    // Each child starts at its parent's centre and has the parent's full size, so three quarters
    // of it lie outside. With clipping on, only the quarter over the parent's lower right shows.
    for (auto& parent : {loose, tight}) {
        auto child = box(kRed, 8);
        parent->addSubview(child);
        LayoutConstraint::activate({child->leadingAnchor().constraintEqualTo(parent->centerXAnchor()),
                                    child->topAnchor().constraintEqualTo(parent->centerYAnchor()),
                                    child->widthAnchor().constraintEqualTo(parent->widthAnchor()),
                                    child->heightAnchor().constraintEqualTo(parent->heightAnchor())});
    }
    auto a6 = box(kPurple, 8), a3 = box(kPurple, 8);
    a6->setAlpha(0.6);
    a3->setAlpha(0.3);
    col.row({specimen(loose, {s * 0.8, s * 0.8}, "clips off"), specimen(tight, {s * 0.8, s * 0.8}, "clips on"),
             specimen(a6, {s, s}, "alpha 0.6"), specimen(a3, {s, s}, "alpha 0.3")},
            h);

    col.caption("Transforms: identity, mirrored (scale x -1), rotated 15 degrees, scaled 0.6");
    // Returns a fresh image view on each call, because one view can sit in only one specimen; the
    // identity specimen calls it a fourth time.
    auto arrow = [&] {
        auto iv = View::make<ImageView>();
        iv->setImage(Image::named(pad() ? "back-btn-ipad" : "back-btn"));
        iv->setTintColor(kText);
        iv->setContentMode(ContentMode::scaleAspectFit);
        iv->setBackgroundColor(kPurple.withAlphaComponent(0.35));
        return iv;
    };
    auto mirrored = arrow(), rotated = arrow(), scaled = arrow();
    mirrored->setTransform(AffineTransform::scale(-1, 1));
    // π / 12 radians is 15 degrees.
    rotated->setTransform(AffineTransform::rotation(M_PI / 12));
    scaled->setTransform(AffineTransform::scale(0.6, 0.6));
    col.row({specimen(arrow(), {s, s}, "identity"), specimen(mirrored, {s, s}, "mirrored"),
             specimen(rotated, {s, s}, "rotated"), specimen(scaled, {s, s}, "scaled")},
            h);

    col.caption("Gradient layers: the card gradient left to right; three colours top to bottom");
    auto card = box(Color::clear(), 24);
    card->setClipsToBounds(true);
    auto three = box(Color::clear(), 12);
    three->setClipsToBounds(true);
    // The first pass settles the rows above. The second pass, after this row is added, gives card
    // and three real bounds, which applyCardGradient and the gradient layer's frame need.
    root.layoutIfNeeded();
    col.row({card, three}, 70 * k());
    root.layoutIfNeeded();
    velmora::applyCardGradient(*card);
    auto g = GradientLayer::make();
    g->setColors({kRed, kPurple, kGreen});
    // The frame is copied from the bounds at this moment, so the layout pass above must come
    // first; a zero-size box would leave the layer invisible.
    g->setFrame(three->bounds());
    three->layer().addSublayer(g);

    col.caption("Leading and trailing: left to right, and in a view forced right to left");
    for (auto attribute : {SemanticContentAttribute::forceLeftToRight, SemanticContentAttribute::forceRightToLeft}) {
        auto strip = box(kSurface, 8);
        strip->setSemanticContentAttribute(attribute);
        std::shared_ptr<View> previous;
        // Chips chain from the strip's leading edge with 8-point gaps. Under forceRightToLeft the
        // leading edge is the right side, so chip 1 (green) sits at the right and the numbers run
        // leftward.
        for (int i = 0; i < 3; ++i) {
            auto chip = label(std::to_string(i + 1), 18 * k(), kBackground, "TitilliumWeb-Bold");
            chip->setBackgroundColor(i == 0 ? kGreen : kPurple);
            chip->setTextAlignment(TextAlignment::center);
            chip->layer().setCornerRadius(8);
            chip->setClipsToBounds(true);
            strip->addSubview(chip);
            LayoutConstraint::activate({
                previous ? chip->leadingAnchor().constraintEqualTo(previous->trailingAnchor(), 8)
                         : chip->leadingAnchor().constraintEqualTo(strip->leadingAnchor(), 8),
                chip->centerYAnchor().constraintEqualTo(strip->centerYAnchor()),
                chip->widthAnchor().constraintEqualToConstant(40 * k()),
                chip->heightAnchor().constraintEqualToConstant(30 * k()),
            });
            previous = chip;
        }
        col.place(strip, 44 * k());
    }
}

void labelsPage(RootView& root) {
    Column col(root);
    col.title("Labels and fonts");
    // Text scale: 1.5 on a tablet, 0.9 on a phone, so 16 * t is 14.4 on a phone.
    double t = pad() ? 1.5 : 0.9;
    col.caption("The three registered faces, and the system font");
    col.place(label("TitilliumWeb-Regular 16 — Mods and maps", 16 * t), -1);
    col.place(label("TitilliumWeb-SemiBold 22 — Cars", 22 * t, kText, "TitilliumWeb-SemiBold"), -1);
    col.place(label("TitilliumWeb-Bold 24 — Tracks", 24 * t, kText, "TitilliumWeb-Bold"), -1);
    auto system = label("System font 17 (default)", 17 * t);
    // Replaces the named face that label() set, so this line uses the system font at the same
    // size.
    system->setFont(Font::systemFont(17 * t));
    col.place(system, -1);
    col.caption("\"TitilliumWeb-Semibold\" is not registered: the label keeps the default font");
    auto missing = label("TitilliumWeb-Semibold 22 → default", 22 * t);
    missing->setFont(Font::named("TitilliumWeb-Semibold", 22 * t));
    col.place(missing, -1);

    col.caption("Alignment: left, centre, right, and natural in a right-to-left view");
    // Natural alignment follows the view's writing direction, so only the last entry gets the
    // forced right-to-left attribute, and there it lands on the right.
    for (auto [align, name] :
         {std::pair{TextAlignment::left, "left"}, std::pair{TextAlignment::center, "centre"},
          std::pair{TextAlignment::right, "right"}, std::pair{TextAlignment::natural, "natural RTL"}}) {
        auto l = label(std::string("Aligned ") + name, 16 * t);
        l->setTextAlignment(align);
        l->setBackgroundColor(kSurface);
        if (align == TextAlignment::natural) l->setSemanticContentAttribute(SemanticContentAttribute::forceRightToLeft);
        // Fixed 26 * t rows with spacing 3, so the four samples read as one group with visible
        // backgrounds.
        col.place(l, 26 * t, 3);
    }
    const std::string longText =
        "Hill climb special with a rebuilt gearbox, new liveries, night lights and a tuned suspension "
        "for every track of the season";
    col.caption("One line, truncating the tail");
    auto one = label(longText, 18 * t, kText, "TitilliumWeb-SemiBold");
    one->setLineBreakMode(LineBreakMode::byTruncatingTail);
    col.place(one, -1);
    col.caption("At most 3 lines, centred, truncating the tail (the catalog cell's title)");
    // The text is doubled so that three lines surely overflow and the truncation shows.
    auto three = label(longText + " " + longText, 18 * t, kText, "TitilliumWeb-SemiBold");
    three->setNumberOfLines(3);
    three->setTextAlignment(TextAlignment::center);
    col.place(three, -1);
    col.caption("Unlimited lines, word wrapping");
    auto all = label(longText, 13 * t);
    // Zero means any number of lines.
    all->setNumberOfLines(0);
    all->setLineBreakMode(LineBreakMode::byWordWrapping);
    col.place(all, -1);
    col.caption("Shrinking to fit a 60-point width down to 0.7 (the Cancel button), and with no shrinking");
    // Both labels are 60 * t + 30 wide: 84 on a phone, 120 on a tablet. The first may shrink its
    // font to 70% of the size to fit; the second keeps its size and is clipped.
    auto shrink = label("Cancel search", 16 * t);
    shrink->setAdjustsFontSizeToFitWidth(true);
    shrink->setMinimumScaleFactor(0.7);
    auto plain = label("Cancel search", 16 * t);
    plain->setLineBreakMode(LineBreakMode::byClipping);
    for (auto& l : {shrink, plain}) l->setBackgroundColor(kSurface);
    // The holder's height comes from place() (30 * t). Both labels are centred vertically in it,
    // with the plain one 20 to the right of the shrinking one.
    auto holder = constrained(View::make<View>());
    holder->addSubview(shrink);
    holder->addSubview(plain);
    LayoutConstraint::activate({
        shrink->leadingAnchor().constraintEqualTo(holder->leadingAnchor()),
        shrink->widthAnchor().constraintEqualToConstant(60 * t + 30),
        shrink->centerYAnchor().constraintEqualTo(holder->centerYAnchor()),
        plain->leadingAnchor().constraintEqualTo(shrink->trailingAnchor(), 20),
        plain->widthAnchor().constraintEqualToConstant(60 * t + 30),
        plain->centerYAnchor().constraintEqualTo(holder->centerYAnchor()),
    });
    col.place(holder, 30 * t);
    col.caption("Colours: primary text, accent, failure, success, disabled");
    auto colours = constrained(View::make<View>());
    std::shared_ptr<View> previous;
    // DISABLED reuses the text colour; its dimmed look comes only from setEnabled(false).
    for (auto [c, name] : {std::pair{kText, "TEXT"}, std::pair{kPurple, "ACCENT"}, std::pair{kRed, "FAILED"},
                           std::pair{kGreen, "DONE"}, std::pair{kText, "DISABLED"}}) {
        auto l = label(name, 18 * t, c, "TitilliumWeb-SemiBold");
        // Compared as std::string because name is a const char*; a pointer comparison would test
        // addresses, not text.
        if (std::string(name) == "DISABLED") l->setEnabled(false);
        colours->addSubview(l);
        // Labels chain with 14-point gaps. Nothing pins the last one's trailing edge, so the row
        // is only as wide as its labels.
        LayoutConstraint::activate({previous ? l->leadingAnchor().constraintEqualTo(previous->trailingAnchor(), 14)
                                             : l->leadingAnchor().constraintEqualTo(colours->leadingAnchor()),
                                    l->centerYAnchor().constraintEqualTo(colours->centerYAnchor())});
        previous = l;
    }
    col.place(colours, 32 * t);
}

void imagesPage(RootView& root) {
    Column col(root);
    col.title("Images");
    // One picture is decoded once and shared by every image view on the page.
    ImagePtr picture = samplePicture();
    double s = 72 * k(), h = 120 * k();
    // Each content mode is shown in an s-square view. Clipping keeps aspect fill and the uncropped
    // modes, such as centre, within the square.
    auto mode = [&](ContentMode m, const char* name) {
        auto iv = View::make<ImageView>();
        iv->setImage(picture);
        iv->setContentMode(m);
        iv->setBackgroundColor(kSurface.interpolated(kText, 0.15));
        iv->setClipsToBounds(true);
        return specimen(iv, {s, s}, name);
    };
    col.caption("Content modes of a 160 x 100 picture (decoded from PNG bytes) in a square");
    col.row({mode(ContentMode::scaleToFill, "scale to fill"), mode(ContentMode::scaleAspectFit, "aspect fit"),
             mode(ContentMode::scaleAspectFill, "aspect fill")},
            h);
    col.row({mode(ContentMode::center, "centre"), mode(ContentMode::topLeft, "top left"),
             mode(ContentMode::bottomRight, "bottom right")},
            h);
    col.caption("Template rendering with tint colours, and the original rendering");
    auto tinted = [&](Color c, ImageRenderingMode m, const char* name) {
        auto iv = View::make<ImageView>();
        // The rendering mode decides whether the tint recolours the image. With alwaysOriginal,
        // the green tint passed for the last specimen has no visible effect.
        iv->setImage(Image::named(pad() ? "search-ipad" : "search-phone")->withRenderingMode(m));
        iv->setTintColor(c);
        iv->setContentMode(ContentMode::scaleAspectFit);
        return specimen(iv, {s * 0.6, s * 0.6}, name);
    };
    col.row({tinted(kText, ImageRenderingMode::alwaysTemplate, "tint text"),
             tinted(kPurple, ImageRenderingMode::alwaysTemplate, "tint accent"),
             tinted(kRed, ImageRenderingMode::alwaysTemplate, "tint red"),
             tinted(kGreen, ImageRenderingMode::alwaysOriginal, "original")},
            h * 0.85);
    col.caption(std::string("Assets of this idiom (") + (pad() ? "\"-ipad\" members" : "phone members") + ")");
    auto asset = [&](const std::string& base) {
        // On a tablet the "-ipad" member of each asset is loaded, and the caption shows that full
        // name.
        std::string name = pad() ? base + "-ipad" : base;
        auto iv = View::make<ImageView>();
        iv->setImage(Image::named(name));
        iv->setContentMode(ContentMode::scaleAspectFit);
        // A missing asset falls back to 24 x 24, so the specimen still gets a size and its caption
        // still names what was asked for.
        Size size = iv->image() ? iv->image()->size() : Size{24, 24};
        return specimen(iv, size, name);
    };
    col.row(
        {asset("like-btn-true"), asset("like-btn-false"), asset("getMods"), asset("btn-success"), asset("btn-error")},
        h);
    col.row({asset("tb-rockect-true"), asset("tb-car-false"), asset("tb-route-false"), asset("tb-globe-false"),
             asset("tb-database-false")},
            h);
    col.caption("The \"background\" picture, aspect fill, behind a rounded card");
    auto bg = View::make<ImageView>();
    bg->setImage(Image::named("background"));
    bg->setContentMode(ContentMode::scaleAspectFill);
    bg->setClipsToBounds(true);
    // The corner radius shows only because clipping is on; otherwise the aspect-filled picture
    // would spill past the rounded corners.
    bg->layer().setCornerRadius(24);
    col.place(bg, 150 * k());
}

void indicatorsPage(RootView& root) {
    Column col(root);
    col.title("Activity indicators");
    double h = 120 * k();
    // The content is fixed at the indicator's intrinsic size, so each style keeps its natural
    // size. Both the cell and the indicator are returned.
    auto spinner = [&](ActivityIndicatorView::Style style, Color c, bool run, double advance, const char* name) {
        auto a = View::make<ActivityIndicatorView>(style);
        a->setColor(c);
        auto cell = specimen(a, a->intrinsicContentSize(), name);
        if (run) a->startAnimating();
        (void)advance;
        return std::pair{cell, a};
    };
    col.caption("Medium (100) and large (101) styles, colour \"#FCFAFE\" and others, animating");
    auto [m1, a1] = spinner(ActivityIndicatorView::Style::medium, kText, true, 0, "medium");
    auto [l1, b1] = spinner(ActivityIndicatorView::Style::large, kText, true, 0, "large");
    auto [l2, b2] = spinner(ActivityIndicatorView::Style::large, kPurple, true, 0, "large, accent");
    // Never started, so this cell shows a stopped indicator.
    auto [s1, c1] = spinner(ActivityIndicatorView::Style::large, kText, false, 0, "stopped: hidden");
    col.row({m1, l1, l2, s1}, h);
    col.caption("An image view with a centred indicator while it has no picture (50 / 70 square), and with one");
    // An image view with an indicator centred in a fixed 50 or 70 square. With a picture the
    // indicator is left stopped; without one it animates over the tinted empty background.
    auto holder = [&](bool withPicture) {
        auto iv = View::make<ImageView>();
        iv->setBackgroundColor(kSurface.interpolated(kText, 0.1));
        iv->layer().setCornerRadius(16);
        iv->setClipsToBounds(true);
        iv->setContentMode(ContentMode::scaleToFill);
        auto spin = View::make<ActivityIndicatorView>(pad() ? ActivityIndicatorView::Style::large
                                                            : ActivityIndicatorView::Style::medium);
        spin->setColor(kText);
        spin->setTranslatesAutoresizingMaskIntoConstraints(false);
        iv->addSubview(spin);
        LayoutConstraint::activate({spin->centerXAnchor().constraintEqualTo(iv->centerXAnchor()),
                                    spin->centerYAnchor().constraintEqualTo(iv->centerYAnchor()),
                                    spin->widthAnchor().constraintEqualToConstant(pad() ? 70 : 50),
                                    spin->heightAnchor().constraintEqualToConstant(pad() ? 70 : 50)});
        if (withPicture)
            iv->setImage(samplePicture());
        else
            spin->startAnimating();
        return iv;
    };
    col.row({holder(false), holder(true)}, 134 * k());
    // Let the spokes turn a little so that the picture shows a moving state.
    RunLoop::main().advance(seconds(0.3));
}

void effectsPage(RootView& root) {
    Column col(root);
    col.title("Blur and effects");
    col.caption("Dark, light and regular blur over stripes and a picture, with sharp content on top");
    auto scene = constrained(View::make<View>());
    // The scene is a fixed-height (300 * k()) stage; everything below is laid out inside it.
    col.place(scene, 300 * k());
    auto picture = View::make<ImageView>();
    picture->setImage(samplePicture());
    picture->setContentMode(ContentMode::scaleAspectFill);
    picture->setClipsToBounds(true);
    scene->addSubview(constrained(picture));
    LayoutConstraint::activate({picture->leadingAnchor().constraintEqualTo(scene->leadingAnchor()),
                                picture->trailingAnchor().constraintEqualTo(scene->trailingAnchor()),
                                picture->topAnchor().constraintEqualTo(scene->topAnchor()),
                                picture->bottomAnchor().constraintEqualTo(scene->bottomAnchor())});
    // Twelve stripes start 20 + i * 26 * k() from the left, 8 * k() wide and covering the top half
    // of the scene; on a phone the last one starts at 306. They are added after the picture, so
    // they draw over it and under the blurs.
    for (int i = 0; i < 12; ++i) {
        auto stripe = box(i % 2 ? kGreen : kText);
        scene->addSubview(stripe);
        LayoutConstraint::activate(
            {stripe->leadingAnchor().constraintEqualTo(scene->leadingAnchor(), 20.0 + i * 26 * k()),
             stripe->widthAnchor().constraintEqualToConstant(8 * k()),
             stripe->topAnchor().constraintEqualTo(scene->topAnchor()),
             stripe->heightAnchor().constraintEqualTo(scene->heightAnchor(), 0.5)});
    }
    std::shared_ptr<View> previous;
    for (auto [style, name] : {std::pair{BlurEffect::Style::dark, "dark"}, std::pair{BlurEffect::Style::light, "light"},
                               std::pair{BlurEffect::Style::regular, "regular"}}) {
        // Three blur panels chain like row(): equal widths, 10-point insets, running from 60 * k()
        // below the scene top to 20 above its bottom, so they cover the stripes' lower ends and
        // the picture.
        auto blur = View::make<VisualEffectView>(BlurEffect{style});
        blur->setTranslatesAutoresizingMaskIntoConstraints(false);
        blur->layer().setCornerRadius(24);
        blur->setClipsToBounds(true);
        scene->addSubview(blur);
        auto text =
            label(name, 20 * k(), style == BlurEffect::Style::dark ? kText : kBackground, "TitilliumWeb-SemiBold");
        blur->contentView().addSubview(text);
        LayoutConstraint::activate({
            previous ? blur->leadingAnchor().constraintEqualTo(previous->trailingAnchor(), 10)
                     : blur->leadingAnchor().constraintEqualTo(scene->leadingAnchor(), 10),
            blur->topAnchor().constraintEqualTo(scene->topAnchor(), 60 * k()),
            blur->bottomAnchor().constraintEqualTo(scene->bottomAnchor(), -20),
            text->centerXAnchor().constraintEqualTo(blur->contentView().centerXAnchor()),
            text->centerYAnchor().constraintEqualTo(blur->contentView().centerYAnchor()),
        });
        if (previous) blur->widthAnchor().constraintEqualTo(previous->widthAnchor())->setActive(true);
        previous = blur;
    }
    // After three iterations previous is the regular panel. Closing the chain here is what fixes
    // the three equal widths.
    previous->trailingAnchor().constraintEqualTo(scene->trailingAnchor(), -10)->setActive(true);

    col.caption(
        "A top bar: \"#19141F\" at alpha 0.64 over the picture; a popover with a dark blur and an accent border");
    auto stage = constrained(View::make<View>());
    col.place(stage, 190 * k());
    auto picture2 = View::make<ImageView>();
    picture2->setImage(samplePicture());
    picture2->setContentMode(ContentMode::scaleAspectFill);
    picture2->setClipsToBounds(true);
    stage->addSubview(constrained(picture2));
    // Background colour at 0.64 alpha, so the picture shows through the bar.
    auto bar = box(kBackground.withAlphaComponent(0.64));
    stage->addSubview(bar);
    auto title = label("Cars", 22 * k(), kText, "TitilliumWeb-SemiBold");
    bar->addSubview(title);
    auto popover = View::make<VisualEffectView>(BlurEffect{BlurEffect::Style::dark});
    popover->setTranslatesAutoresizingMaskIntoConstraints(false);
    popover->layer().setCornerRadius(16);
    popover->layer().setBorderWidth(1);
    popover->layer().setBorderColor(kPurple);
    popover->setClipsToBounds(true);
    stage->addSubview(popover);
    std::shared_ptr<View> above;
    // Choices stack inside the popover's content view, 12 from its top and 8 apart.
    for (const char* choice : {"All", "Favorites", "Last added"}) {
        auto l = label(choice, 16 * k(), kText);
        popover->contentView().addSubview(l);
        LayoutConstraint::activate({l->leadingAnchor().constraintEqualTo(popover->contentView().leadingAnchor(), 16),
                                    above ? l->topAnchor().constraintEqualTo(above->bottomAnchor(), 8)
                                          : l->topAnchor().constraintEqualTo(popover->contentView().topAnchor(), 12)});
        above = l;
    }
    // Activated once all stage subviews exist. The picture fills the stage, the bar is 56 * k()
    // tall at the top with its title 6 above its bottom, and the popover sits 12 below the bar and
    // 16 from the right. The popover's bottom is 12 below the last choice, so its height follows
    // the list.
    LayoutConstraint::activate({
        picture2->leadingAnchor().constraintEqualTo(stage->leadingAnchor()),
        picture2->trailingAnchor().constraintEqualTo(stage->trailingAnchor()),
        picture2->topAnchor().constraintEqualTo(stage->topAnchor()),
        picture2->bottomAnchor().constraintEqualTo(stage->bottomAnchor()),
        bar->leadingAnchor().constraintEqualTo(stage->leadingAnchor()),
        bar->trailingAnchor().constraintEqualTo(stage->trailingAnchor()),
        bar->topAnchor().constraintEqualTo(stage->topAnchor()),
        bar->heightAnchor().constraintEqualToConstant(56 * k()),
        title->centerXAnchor().constraintEqualTo(bar->centerXAnchor()),
        title->bottomAnchor().constraintEqualTo(bar->bottomAnchor(), -6),
        popover->trailingAnchor().constraintEqualTo(stage->trailingAnchor(), -16),
        popover->topAnchor().constraintEqualTo(bar->bottomAnchor(), 12),
        popover->widthAnchor().constraintEqualToConstant(150 * k()),
        popover->bottomAnchor().constraintEqualTo(above->bottomAnchor(), 12),
    });
}

// The catalog cell's layout: picture, heart over its corner, title under it, on the card gradient.
std::shared_ptr<View> catalogCard(const std::string& title, ImagePtr picture, bool favourite, bool loading) {
    // Builds one card. The caller must size it and apply the card gradient after layout, as
    // layoutPage does. When loading, the picture is withheld and the spinner runs in its place. On
    // a phone the picture is 134 high, inset 9; the heart is 32 square, 8 inside the picture's
    // top-left corner; and the title starts 8 below the picture.
    bool p = pad();
    auto card = constrained(View::make<View>());
    card->setClipsToBounds(true);
    card->layer().setCornerRadius(24);
    auto image = View::make<ImageView>();
    image->setTranslatesAutoresizingMaskIntoConstraints(false);
    image->layer().setCornerRadius(16);
    image->setClipsToBounds(true);
    image->setContentMode(ContentMode::scaleToFill);
    image->setBackgroundColor(kBackground.withAlphaComponent(0.4));
    if (!loading) image->setImage(picture);
    // The spinner is a subview of the picture, so its centring constraints put it over the picture
    // area.
    auto spinner = View::make<ActivityIndicatorView>(p ? ActivityIndicatorView::Style::large
                                                       : ActivityIndicatorView::Style::medium);
    spinner->setColor(kText);
    spinner->setTranslatesAutoresizingMaskIntoConstraints(false);
    image->addSubview(spinner);
    if (loading) spinner->startAnimating();
    auto heart = View::make<ImageView>();
    heart->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::string heartName = favourite ? "like-btn-true" : "like-btn-false";
    heart->setImage(Image::named(p ? heartName + "-ipad" : heartName));
    heart->setContentMode(ContentMode::scaleAspectFill);
    heart->layer().setCornerRadius(p ? 24 : 16);
    heart->setClipsToBounds(true);
    // The title has no bottom constraint, so a long title grows downward and the card's clipping
    // cuts whatever passes its edge.
    auto name = label(title, p ? 24 : 18, kText, "TitilliumWeb-SemiBold");
    name->setNumberOfLines(3);
    name->setTextAlignment(TextAlignment::center);
    name->setLineBreakMode(LineBreakMode::byTruncatingTail);
    // Subview order sets drawing order; the heart is added last so it draws over the picture's
    // corner.
    card->addSubview(image);
    card->addSubview(name);
    card->addSubview(heart);
    LayoutConstraint::activate({
        image->topAnchor().constraintEqualTo(card->topAnchor(), 9),
        image->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 9),
        image->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -9),
        image->heightAnchor().constraintEqualToConstant(p ? 210 : 134),
        spinner->centerXAnchor().constraintEqualTo(image->centerXAnchor()),
        spinner->centerYAnchor().constraintEqualTo(image->centerYAnchor()),
        spinner->widthAnchor().constraintEqualToConstant(p ? 70 : 50),
        spinner->heightAnchor().constraintEqualToConstant(p ? 70 : 50),
        heart->widthAnchor().constraintEqualToConstant(p ? 48 : 32),
        heart->heightAnchor().constraintEqualToConstant(p ? 48 : 32),
        heart->topAnchor().constraintEqualTo(image->topAnchor(), 8),
        heart->leadingAnchor().constraintEqualTo(image->leadingAnchor(), 8),
        name->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 12),
        name->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -12),
        name->topAnchor().constraintEqualTo(image->bottomAnchor(), 8),
    });
    return card;
}

void layoutPage(RootView& root) {
    root.setBackgroundColor(kBackground);
    // Its frame is taken from the root's bounds at this moment. Index 0 puts it behind everything
    // added later.
    auto background = View::make<ImageView>(root.bounds());
    background->setImage(Image::named("background"));
    background->setContentMode(ContentMode::scaleAspectFill);
    root.insertSubview(background, 0);
    bool p = pad();
    // Grid: 3 columns with 48 margins and 24 gaps on a tablet, 2 columns with 16 and 12 on a
    // phone; cards are 330 or 236 high.
    int columns = p ? 3 : 2;
    double side = p ? 48 : 16, gap = p ? 24 : 12, cardHeight = p ? 330 : 236;
    const char* titles[] = {
        "Hill climb special", "Rally hatchback with a very long name that needs three lines and more",
        "Night circuit",      "Mountain pass",
        "Desert map",         "City streets",
        "Classic GT",         "Drift pack"};
    ImagePtr picture = samplePicture();
    std::vector<std::shared_ptr<View>> cards;
    for (int i = 0; i < 8; ++i) {
        // i % 3 == 0 marks cards 0, 3 and 6 as favourites. Card 3 also shows the loading state.
        auto card = catalogCard(titles[i], picture, i % 3 == 0, i == 3);
        root.addSubview(card);
        // Example on a phone: i = 5 gives row 2, column 1, so it follows cards[4] by the gap and
        // hangs below cards[3].
        int r = i / columns, c = i % columns;
        LayoutConstraint::activate({
            c == 0 ? card->leadingAnchor().constraintEqualTo(root.leadingAnchor(), side)
                   : card->leadingAnchor().constraintEqualTo(cards[i - 1]->trailingAnchor(), gap),
            r == 0 ? card->topAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor(), p ? 112 : 100)
                   : card->topAnchor().constraintEqualTo(cards[i - columns]->bottomAnchor(), gap),
            card->heightAnchor().constraintEqualToConstant(cardHeight),
        });
        // Widths are tied to the left and upper neighbours, and only the last column is pinned at
        // the trailing edge. A partial last row (cards 6 and 7 on a tablet) takes its width from
        // the cards above.
        if (c > 0) card->widthAnchor().constraintEqualTo(cards[i - 1]->widthAnchor())->setActive(true);
        if (r > 0) card->widthAnchor().constraintEqualTo(cards[i - columns]->widthAnchor())->setActive(true);
        if (c == columns - 1) card->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -side)->setActive(true);
        cards.push_back(card);
    }
    // The cards need real bounds before the gradient is applied.
    root.layoutIfNeeded();
    for (auto& card : cards) velmora::applyCardGradient(*card);
    // The top bar: blurred, with the title at the bottom.
    auto bar = View::make<VisualEffectView>(BlurEffect{BlurEffect::Style::dark});
    // The bar is added after the cards, so it draws over them when they reach the top.
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(bar);
    auto title = label("Mods", p ? 44 : 22, kText, "TitilliumWeb-SemiBold");
    bar->contentView().addSubview(title);
    // The bar spans from the very top of the root to 88 (100 on a tablet) below the safe-area top,
    // with the title near its bottom edge.
    LayoutConstraint::activate({
        bar->topAnchor().constraintEqualTo(root.topAnchor()),
        bar->leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        bar->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        bar->bottomAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor(), p ? 100 : 88),
        title->centerXAnchor().constraintEqualTo(bar->centerXAnchor()),
        title->bottomAnchor().constraintEqualTo(bar->bottomAnchor(), p ? -18 : -10),
    });
}

void animationPage(RootView& root) {
    Column col(root);
    col.title("Animation");
    // Row height h and box side s: 120 and 60 on a phone, 192 and 96 on a tablet.
    double h = 120 * k(), s = 60 * k();
    col.caption("Alpha 1 → 0.1 over 0.3 s (ease in-out), shown at 0, 0.15 and 0.3 s");
    std::vector<std::shared_ptr<View>> boxes;
    for (int i = 0; i < 3; ++i) boxes.push_back(box(kPurple, 12));
    col.row({specimen(boxes[0], {s, s}, "t = 0"), specimen(boxes[1], {s, s}, "t = 0.15 s"),
             specimen(boxes[2], {s, s}, "t = 0.3 s")},
            h);
    col.caption("Cross-dissolve from a red label to a green one over 0.3 s, at 0.15 s");
    auto holder = box(kSurface, 12);
    auto text = label("DOWNLOAD", 22 * k(), kRed, "TitilliumWeb-SemiBold");
    holder->addSubview(text);
    LayoutConstraint::activate({text->centerXAnchor().constraintEqualTo(holder->centerXAnchor()),
                                text->centerYAnchor().constraintEqualTo(holder->centerYAnchor())});
    col.place(holder, 60 * k());
    col.caption("Frame from left to right over 0.3 s, at 0.15 s (ease in-out: half way)");
    auto track = box(kSurface, 12);
    // The mover is placed by frame, not constraints, so its frame can be animated directly inside
    // the track.
    auto mover = View::make<View>(Rect{0, 0, s, s * 0.6});
    mover->setBackgroundColor(kGreen);
    mover->layer().setCornerRadius(8);
    track->addSubview(mover);
    col.place(track, s * 0.6);
    // This gives the track its real width, which the end frame below reads, and settles the layout
    // before any animation starts.
    root.layoutIfNeeded();
    // Only the middle box animates. The first stays at alpha 1 and the third is set straight to
    // the end value, so start, middle and end appear side by side.
    View::animate(0.3, 0, AnimationOptions::curveEaseInOut, [&] { boxes[1]->setAlpha(0.1); });
    boxes[2]->setAlpha(0.1);
    // The end x is the track width minus s; a 343-wide track with s 60 ends at x 283.
    View::animate(0.3, [&] { mover->setFrame({track->bounds().width() - s, 0, s, s * 0.6}); });
    auto holderView = holder;
    // Cross-dissolves the holder while the label's text and colour change inside the block.
    View::transition(holderView, 0.3, AnimationOptions::transitionCrossDissolve, [&] {
        text->setText("DOWNLOADED");
        text->setTextColor(kGreen);
    });
    RunLoop::main().advance(seconds(0.1));  // the gallery adds 0.05 s before the picture
}

}  // namespace

// Pairs each page's name with its builder, in this order.
std::vector<Page> pages() {
    return {{"views", viewsPage},           {"labels", labelsPage},   {"images", imagesPage},
            {"indicators", indicatorsPage}, {"effects", effectsPage}, {"layout", layoutPage},
            {"animation", animationPage}};
}

void buildAssetSheet(RootView& root, const std::vector<std::string>& names) {
    // Lays out one cell per name in a 7-column grid using fixed frames, without Auto Layout. Cells
    // are a seventh of the root width, and rows are 130 high starting 20 from the top. Example: a
    // root 700 wide gives 100-wide cells, and name 9 lands at column 2, row 1, with frame (204,
    // 150, 92, 122).
    root.setBackgroundColor(kBackground);
    int columns = 7;
    double cellW = root.bounds().width() / columns, cellH = 130;
    for (std::size_t i = 0; i < names.size(); ++i) {
        double x = (i % columns) * cellW, y = 20 + (i / columns) * cellH;
        auto cell = View::make<View>(Rect{x + 4, y, cellW - 8, cellH - 8});
        cell->setBackgroundColor(kSurface);
        cell->layer().setCornerRadius(10);
        // The image area is inset 10 from the sides and 8 from the top, and is 80 high; the
        // caption sits below it at y 92.
        auto iv = View::make<ImageView>(Rect{10, 8, cellW - 28, 80});
        iv->setImage(Image::named(names[i]));
        iv->setTintColor(kText);
        iv->setContentMode(ContentMode::scaleAspectFit);
        // Images narrower than 60 points are shown at their own size in the centre rather than
        // scaled up. A missing image skips this check.
        if (iv->image() && iv->image()->size().width < 60) iv->setContentMode(ContentMode::center);
        auto caption = View::make<Label>(Rect{4, 92, cellW - 16, 28});
        caption->setText(names[i]);
        caption->setFont(Font::named("TitilliumWeb-Regular", 13));
        caption->setTextColor(kGrey);
        caption->setTextAlignment(TextAlignment::center);
        // Long names may shrink to 70% of 13 points to fit the cell width.
        caption->setAdjustsFontSizeToFitWidth(true);
        caption->setMinimumScaleFactor(0.7);
        cell->addSubview(iv);
        cell->addSubview(caption);
        root.addSubview(cell);
    }
}

}  // namespace gallery
