#include "platform/render/Renderer.h"

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cmath>
#include <typeinfo>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Blur.h"
#include "platform/graphics/ImageSurface.h"
#include "platform/ui/VisualEffectView.h"

namespace platform {

namespace {

// A cross-dissolve starts from the view's look drawn here. Every program that draws links this
// file, so the view layer has its snapshots before the first frame.
[[maybe_unused]] const bool transitionSnapshotsInstalled = [] {
    View::setTransitionSnapshotter([](View& view, double scale) -> std::shared_ptr<void> {
        return std::make_shared<Bitmap>(Renderer::snapshot(view, scale));
    });
    return true;
}();

// A view's drawn content, kept between frames.
struct ContentCache {
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
    double scale = 0;
    bool opaque = false;  // every pixel has alpha 255
    ~ContentCache() {
        if (surface) cairo_surface_destroy(surface);
    }
};

// The cache kept in `slot`, `width` x `height` pixels (a new surface when the size changed).
// When it is new, was drawn at another scale or is `stale`, `draw` draws it again on a context
// that starts cleared and scaled to points.
template <class Draw>
std::shared_ptr<ContentCache> refreshCache(std::shared_ptr<void>& slot, int width, int height, double scale, bool stale,
                                           Draw&& draw) {
    auto cache = std::static_pointer_cast<ContentCache>(slot);
    const bool resized = !cache || cache->width != width || cache->height != height;
    if (resized) {
        cache = std::make_shared<ContentCache>();
        cache->surface = createImageSurface(width, height);
        cache->width = width;
        cache->height = height;
        slot = cache;
    }
    if (resized || stale || cache->scale != scale) {
        cache->scale = scale;
        cairo_t* c = cairo_create(cache->surface);
        if (!resized) {  // a new surface starts cleared
            cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
            cairo_paint(c);
            cairo_set_operator(c, CAIRO_OPERATOR_OVER);
        }
        cairo_scale(c, scale, scale);
        draw(c, *cache);
        cairo_destroy(c);
    }
    return cache;
}

bool allOpaque(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

double secondsNow() { return std::chrono::duration<double>(RunLoop::main().now().time_since_epoch()).count(); }

void drawLayerTree(cairo_t* cr, const Layer& layer, bool isRoot) {
    if (layer.isHidden() || layer.opacity() <= 0) return;
    cairo_save(cr);
    if (!isRoot) {
        Rect f = layer.frame();
        cairo_translate(cr, f.x(), f.y());
    }
    bool group = !isRoot && layer.opacity() < 1;
    if (group) cairo_push_group(cr);
    if (layer.masksToBounds() && !isRoot) {
        layer.addShapePath(cr, layer.bounds());
        cairo_clip(cr);
    }
    layer.drawInContext(cr);
    for (const auto& sub : layer.sublayers()) drawLayerTree(cr, *sub, false);
    if (!isRoot && layer.borderWidth() > 0) {
        const Color& c = layer.borderColor();
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_set_line_width(cr, layer.borderWidth());
        Rect b = layer.bounds();
        double h = layer.borderWidth() / 2;
        layer.addShapePath(cr, b.insetBy(h, h));
        cairo_stroke(cr);
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, layer.opacity());
    }
    cairo_restore(cr);
}

}  // namespace

Renderer::Renderer(double scale) : scale_(scale > 0 ? scale : 1) {}

void Renderer::setScale(double scale) { scale_ = scale > 0 ? scale : 1; }

bool Renderer::hasOwnContent(const View& view) const {
    const Layer& layer = view.layer();
    return !layer.backgroundColor().isClear() || !layer.sublayers().empty() || view.hasCustomDrawing();
}

bool Renderer::isPlainFill(const View& view) const {
    const Layer& layer = view.layer();
    return typeid(layer) == typeid(Layer) && !layer.backgroundColor().isClear() && layer.sublayers().empty() &&
           !view.hasCustomDrawing() && (layer.cornerRadius() <= 0 || layer.maskedCorners() == CornerMask::none);
}

// True when the view's own look, drawn as it stands, is opaque and fills a frame of that many
// pixels from its origin: an opaque plain fill, or kept content found opaque when it was drawn.
bool Renderer::coversFrame(View& view, int pixelWidth, int pixelHeight) const {
    const Rect b = view.bounds();
    if (int(std::ceil(b.width() * scale_ - 1e-6)) != pixelWidth ||
        int(std::ceil(b.height() * scale_ - 1e-6)) != pixelHeight)
        return false;
    if (dynamic_cast<const VisualEffectView*>(&view)) return false;
    if (isPlainFill(view)) {
        // Its edges must fall on whole pixels: a partly covered last column would let the
        // previous frame show through.
        const bool whole =
            std::fabs(b.width() * scale_ - pixelWidth) < 1e-6 && std::fabs(b.height() * scale_ - pixelHeight) < 1e-6;
        return whole && view.layer().backgroundColor().alpha >= 1;
    }
    const auto& state = view.renderState();
    const auto cache = std::static_pointer_cast<ContentCache>(state.cache);
    return caching_ && !state.contentDirty && cache && cache->opaque && cache->scale == scale_ &&
           cache->width == pixelWidth && cache->height == pixelHeight;
}

// The last view in drawing order that covers the whole frame, found through views drawn plainly
// (shown, at full alpha, without transform, animation, cross-dissolve or clipping) at whole
// pixels from the frame's origin; null when there is none.
View* Renderer::findCover(View& root, int pixelWidth, int pixelHeight) const {
    View* cover = nullptr;
    auto visit = [&](auto&& self, View& view, double x, double y) -> void {
        if (view.isHidden() || view.presentationAlpha() < 0.999 || !view.presentationTransform().isIdentity() ||
            view.hasAnimations() || view.renderState().transitionSnapshot)
            return;
        const bool atOrigin = std::fabs(x) < 1e-9 && std::fabs(y) < 1e-9;
        if (atOrigin && hasOwnContent(view) && coversFrame(view, pixelWidth, pixelHeight)) cover = &view;
        if (view.layer().masksToBounds()) return;
        const Rect b = view.bounds();
        for (const auto& sub : view.subviews()) {
            const Rect f = sub->frame();
            self(self, *sub, x + f.x() - b.x(), y + f.y() - b.y());
        }
    };
    visit(visit, root, 0, 0);
    return cover;
}

void Renderer::drawContent(cairo_t* cr, View& view) {
    // Background in the layer's shape, free sublayers, then the view's own drawing.
    drawLayerTree(cr, view.layer(), true);
    Rect b = view.bounds();
    view.draw(cr, {0, 0, b.width(), b.height()});
    ++stats_.contentsDrawn;
}

void Renderer::paintSurface(cairo_t* cr, cairo_surface_t* surface, double alpha, bool opaque) {
    cairo_save(cr);
    cairo_scale(cr, 1 / scale_, 1 / scale_);
    cairo_set_source_surface(cr, surface, 0, 0);
    // Pixel-aligned copies need no filtering; transformed ones get a good filter.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    bool aligned = m.xy == 0 && m.yx == 0 && std::fabs(m.xx - 1) < 1e-9 && std::fabs(m.yy - 1) < 1e-9 &&
                   std::fabs(m.x0 - std::round(m.x0)) < 1e-6 && std::fabs(m.y0 - std::round(m.y0)) < 1e-6;
    cairo_pattern_set_filter(cairo_get_source(cr), aligned ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // An opaque, pixel-aligned surface replaces what is under it: a plain copy.
    if (opaque && aligned && alpha >= 0.999 && !inGroup_) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (alpha < 0.999)
        cairo_paint_with_alpha(cr, alpha);
    else
        cairo_paint(cr);
    cairo_restore(cr);
}

void Renderer::compositeContent(cairo_t* cr, View& view, double alpha) {
    Rect b = view.bounds();
    if (caching_ && isPlainFill(view)) {
        // Filling the shape costs no more than copying a kept surface of it, and keeps none.
        view.renderState().cache.reset();
        view.renderState().contentDirty = false;
        const Color& c = view.layer().backgroundColor();
        cairo_save(cr);
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
        view.layer().addShapePath(cr, {0, 0, b.width(), b.height()});
        cairo_fill(cr);
        cairo_restore(cr);
        ++stats_.contentsDrawn;
        return;
    }
    if (!caching_) {
        if (alpha < 0.999) cairo_push_group(cr);
        drawContent(cr, view);
        if (alpha < 0.999) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        return;
    }
    int pw = static_cast<int>(std::ceil(b.width() * scale_ - 1e-6));
    int ph = static_cast<int>(std::ceil(b.height() * scale_ - 1e-6));
    if (pw <= 0 || ph <= 0) return;
    auto& state = view.renderState();
    const auto cache =
        refreshCache(state.cache, pw, ph, scale_, state.contentDirty, [&](cairo_t* c, ContentCache& fresh) {
            if (view.layer().masksToBounds()) {
                view.layer().addShapePath(c, {0, 0, b.width(), b.height()});
                cairo_clip(c);
            }
            drawContent(c, view);
            // Only big surfaces are worth the check: they are the ones a plain copy speeds up.
            fresh.opaque = pw * ph >= 200000 && allOpaque(fresh.surface);
            state.contentDirty = false;
        });
    paintSurface(cr, cache->surface, alpha, cache->opaque);
}

void Renderer::drawBlur(cairo_t* cr, View& view, cairo_surface_t* target) {
    auto* effectView = dynamic_cast<VisualEffectView*>(&view);
    if (!effectView || !effectView->effect() || !target) return;
    const BlurEffect& effect = *effectView->effect();
    Rect b = view.bounds();
    // The device rectangle under the view.
    double xs[4] = {0, b.width(), 0, b.width()}, ys[4] = {0, 0, b.height(), b.height()};
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        cairo_user_to_device(cr, &x, &y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // Device coordinates are those of the frame bitmap, also inside pushed groups.
    double offX = 0, offY = 0;
    int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    int x0 = std::max(0, int(std::floor(minX + offX))), y0 = std::max(0, int(std::floor(minY + offY)));
    int x1 = std::min(tw, int(std::ceil(maxX + offX))), y1 = std::min(th, int(std::ceil(maxY + offY)));
    if (x1 <= x0 || y1 <= y0) return;
    constexpr int kDown = 4;
    int sw = std::max(1, (x1 - x0 + kDown - 1) / kDown), sh = std::max(1, (y1 - y0 + kDown - 1) / kDown);
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    cairo_surface_flush(target);
    cairo_t* sc = cairo_create(small);
    cairo_scale(sc, 1.0 / kDown, 1.0 / kDown);
    cairo_set_source_surface(sc, target, -x0, -y0);
    cairo_pattern_set_extend(cairo_get_source(sc), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(sc), CAIRO_FILTER_FAST);
    cairo_paint(sc);
    cairo_destroy(sc);
    int radius = std::max(1, int(std::lround(effect.radius() * scale_ / kDown / 3)));
    Blur::boxBlur(small, radius);
    // Paint it back in device space, clipped to the view's shape.
    cairo_save(cr);
    view.layer().addShapePath(cr, {0, 0, b.width(), b.height()});
    cairo_clip(cr);
    cairo_identity_matrix(cr);
    cairo_translate(cr, x0 - offX, y0 - offY);
    cairo_scale(cr, kDown, kDown);
    cairo_set_source_surface(cr, small, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    Color tint = effect.tint();
    cairo_save(cr);
    view.layer().addShapePath(cr, {0, 0, b.width(), b.height()});
    cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, tint.alpha);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(small);
    ++stats_.blurs;
}

namespace {

bool containsBlur(const View& view) {
    if (dynamic_cast<const VisualEffectView*>(&view)) return true;
    for (const auto& sub : view.subviews())
        if (!sub->isHidden() && containsBlur(*sub)) return true;
    return false;
}

}  // namespace

bool Renderer::keepsSubtree(View& view) const {
    // Clipping to a rounded shape costs a mask every frame; a clipping card whose subtree did
    // not change is composited from one kept surface instead. Blur depends on what lies
    // behind, so subtrees with blur are always drawn.
    return caching_ && view.layer().masksToBounds() && !view.subviews().empty() &&
           !view.renderState().transitionSnapshot && !containsBlur(view);
}

void Renderer::drawSubtreeCached(cairo_t* cr, View& view, cairo_surface_t* target, double now, double alpha) {
    Rect b = view.bounds();
    int pw = static_cast<int>(std::ceil(b.width() * scale_ - 1e-6));
    int ph = static_cast<int>(std::ceil(b.height() * scale_ - 1e-6));
    if (pw <= 0 || ph <= 0) return;
    const auto cache =
        refreshCache(view.renderState().subtreeCache, pw, ph, scale_, false, [&](cairo_t* c, ContentCache&) {
            drawInside(c, view, target, now, 1);
            ++stats_.subtreesDrawn;
        });
    paintSurface(cr, cache->surface, alpha, false);
}

// The view's own look and its subviews, clipped, then its border: in the view's coordinates.
void Renderer::drawInside(cairo_t* cr, View& view, cairo_surface_t* target, double now, double alpha) {
    Rect b = view.bounds();
    const Layer& layer = view.layer();
    cairo_save(cr);
    if (layer.masksToBounds() && !view.subviews().empty()) {
        layer.addShapePath(cr, {0, 0, b.width(), b.height()});
        cairo_clip(cr);
    }
    if (cover_) {
        if (hasOwnContent(view)) ++stats_.viewsCovered;  // its look lies under the cover
    } else {
        drawBlur(cr, view, target);
        if (hasOwnContent(view)) compositeContent(cr, view, alpha);
    }
    if (!view.subviews().empty()) {
        cairo_translate(cr, -b.x(), -b.y());
        for (const auto& sub : view.subviews()) drawView(cr, *sub, target, now);
    }
    cairo_restore(cr);
    if (layer.borderWidth() > 0 && !layer.borderColor().isClear()) {
        const Color& c = layer.borderColor();
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_set_line_width(cr, layer.borderWidth());
        double h = layer.borderWidth() / 2;
        layer.addShapePath(cr, Rect{0, 0, b.width(), b.height()}.insetBy(h, h));
        cairo_stroke(cr);
    }
}

void Renderer::drawView(cairo_t* cr, View& view, cairo_surface_t* target, double now) {
    if (view.isHidden()) return;
    if (cover_ == &view) {
        cover_ = nullptr;
    } else if (cover_) {
        // Before the cover: only the way down to it is walked; a subtree beside it lies under it.
        bool holdsCover = false;
        for (const View* v = cover_->superview(); v && !holdsCover; v = v->superview()) holdsCover = v == &view;
        if (!holdsCover) {
            ++stats_.viewsCovered;
            return;
        }
    }
    double alpha = view.presentationAlpha();
    if (alpha <= 0.001) return;
    ++stats_.viewsComposited;
    Rect b = view.bounds();
    cairo_save(cr);
    AffineTransform t = view.presentationTransform();
    Rect pf = view.presentationFrame();
    Point center = t.isIdentity() ? Point{pf.midX(), pf.midY()} : view.center();
    if (view.hasAnimations() && t.isIdentity()) center = {pf.midX(), pf.midY()};
    cairo_translate(cr, center.x, center.y);
    if (!t.isIdentity()) {
        cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
        cairo_transform(cr, &m);
    }
    // While a size change animates, the view's look is stretched to the size shown.
    if (t.isIdentity() && view.hasAnimations() && b.width() > 0 && b.height() > 0 &&
        (std::fabs(pf.width() - b.width()) > 1e-6 || std::fabs(pf.height() - b.height()) > 1e-6))
        cairo_scale(cr, pf.width() / b.width(), pf.height() / b.height());
    cairo_translate(cr, -b.width() / 2, -b.height() / 2);

    auto& rs = view.renderState();
    double transitionProgress = 1;
    if (rs.transitionSnapshot && rs.transitionDuration > 0)
        transitionProgress = std::clamp((now - rs.transitionStart) / rs.transitionDuration, 0.0, 1.0);
    bool transitioning = rs.transitionSnapshot && transitionProgress < 1;
    const Layer& layer = view.layer();
    // A subtree is kept only once it has stayed the same for a frame: one that changes every
    // frame (a scrolling list) is drawn directly rather than into a surface and then again.
    bool keepable = !transitioning && keepsSubtree(view);
    bool kept = keepable && !rs.subtreeDirty;
    if (keepable && rs.subtreeDirty) {
        rs.subtreeDirty = false;
        rs.subtreeCache.reset();
    }
    // One surface to paint takes the alpha itself; anything more is grouped first.
    bool single =
        kept || (view.subviews().empty() && layer.borderWidth() <= 0 && !dynamic_cast<const VisualEffectView*>(&view));
    bool group = transitioning || (alpha < 0.999 && !single);
    double paintAlpha = group ? 1.0 : alpha;
    if (group) {
        cairo_push_group(cr);
        ++inGroup_;
    }
    if (transitioning) {
        auto snapshot = std::static_pointer_cast<Bitmap>(rs.transitionSnapshot);
        cairo_save(cr);
        cairo_scale(cr, 1 / snapshot->scale(), 1 / snapshot->scale());
        cairo_set_source_surface(cr, snapshot->surface(), 0, 0);
        cairo_paint_with_alpha(cr, 1 - transitionProgress);
        cairo_restore(cr);
        cairo_push_group(cr);
    }
    if (kept)
        drawSubtreeCached(cr, view, target, now, paintAlpha);
    else
        drawInside(cr, view, target, now, paintAlpha);
    if (transitioning) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, transitionProgress);
    }
    if (group) {
        --inGroup_;
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

const Bitmap& Renderer::render(View& root, const Color& clearColor) {
    stats_ = {};
    Rect b = root.bounds();
    int pw = std::max(1, int(std::ceil(b.width() * scale_ - 1e-6)));
    int ph = std::max(1, int(std::ceil(b.height() * scale_ - 1e-6)));
    if (frame_.isNull() || frame_.pixelWidth() != pw || frame_.pixelHeight() != ph || frame_.scale() != scale_)
        frame_ = Bitmap(pw, ph, scale_);
    cover_ = caching_ ? findCover(root, pw, ph) : nullptr;
    if (cover_ == &root) cover_ = nullptr;
    cairo_t* cr = cairo_create(frame_.surface());
    if (!cover_) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, clearColor.red, clearColor.green, clearColor.blue, clearColor.alpha);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_scale(cr, scale_, scale_);
    // The root is drawn at its bounds, wherever its frame puts it (drawView positions by centre).
    Rect pf = root.presentationFrame();
    Point c = root.presentationTransform().isIdentity() ? Point{pf.midX(), pf.midY()} : root.center();
    cairo_translate(cr, b.width() / 2 - c.x, b.height() / 2 - c.y);
    drawView(cr, root, frame_.surface(), secondsNow());
    cover_ = nullptr;
    cairo_destroy(cr);
    cairo_surface_flush(frame_.surface());
    return frame_;
}

Bitmap Renderer::renderToBitmap(View& view, const Color& clearColor) {
    render(view, clearColor);
    Bitmap out = frame_;
    frame_ = Bitmap();
    return out;
}

bool Renderer::writePng(View& view, double scale, const std::filesystem::path& path) {
    view.layoutIfNeeded();
    Renderer r(scale);
    return r.renderToBitmap(view).writePng(path);
}

Bitmap Renderer::snapshot(View& view, double scale) {
    Renderer r(scale);
    r.setCachingEnabled(false);
    // A snapshot shows the view as it stands, not fading.
    auto saved = view.renderState().transitionSnapshot;
    view.renderState().transitionSnapshot.reset();
    Bitmap out = r.renderToBitmap(view);
    view.renderState().transitionSnapshot = saved;
    return out;
}

}  // namespace platform
