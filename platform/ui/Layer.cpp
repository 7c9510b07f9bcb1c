/*
 * Holds a layer's appearance and its sublayer tree, and turns corner radius and masked corners
 * into a cairo path. Each setter ignores an unchanged value, stores the new one (clamping radius,
 * border width and opacity), and calls setNeedsDisplay. setNeedsDisplay climbs superlayer pointers
 * to the first layer with a view and asks that view to redraw. A view's own layer takes its size
 * from the view and refuses both setFrame and being inserted as a sublayer.
 */
#include "platform/ui/Layer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/View.h"

namespace platform {

Layer::~Layer() {
    // Sublayers may outlive this layer through other shared handles; clearing their back pointer
    // keeps owningView and removeFromSuperlayer from reaching a freed parent.
    for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
}

Rect Layer::frame() const {
    // A view's own layer sits at the view's origin, so only the bounds size is used and frame_ is
    // ignored.
    if (view_) return {0, 0, view_->bounds().width(), view_->bounds().height()};
    return frame_;
}

void Layer::setFrame(const Rect& frame) {
    // frame() on a view's own layer reads the view, so a stored frame would have no effect.
    if (view_ || frame == frame_) return;
    frame_ = frame;
    setNeedsDisplay();
}

void Layer::setBackgroundColor(const Color& color) {
    if (color == backgroundColor_) return;
    backgroundColor_ = color;
    setNeedsDisplay();
}

void Layer::setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = std::max(0.0, radius);
    setNeedsDisplay();
}

void Layer::setMaskedCorners(CornerMask corners) {
    if (corners == maskedCorners_) return;
    maskedCorners_ = corners;
    setNeedsDisplay();
}

void Layer::setBorderWidth(double width) {
    if (width == borderWidth_) return;
    borderWidth_ = std::max(0.0, width);
    setNeedsDisplay();
}

void Layer::setBorderColor(const Color& color) {
    if (color == borderColor_) return;
    borderColor_ = color;
    setNeedsDisplay();
}

void Layer::setMasksToBounds(bool masks) {
    if (masks == masksToBounds_) return;
    masksToBounds_ = masks;
    setNeedsDisplay();
}

void Layer::setOpacity(double opacity) {
    // Clamped before the comparison, so setting 1.5 when opacity is already 1 changes nothing and
    // asks for no redraw.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    setNeedsDisplay();
}

void Layer::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    setNeedsDisplay();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    if (!layer) return;
    insertSublayer(std::move(layer), sublayers_.size());
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, std::size_t at) {
    // Rejects a layer made its own sublayer and a view's own layer, which stays attached to its
    // view.
    if (!layer || layer.get() == this || layer->view_) return;
    // When moving within the same list, erasing shifts later slots down by one, so a target past
    // the old slot is decremented: moving B from index 1 to 3 in [A,B,C,D] erases B, inserts at 2
    // and gives [A,C,B,D].
    if (layer->superlayer_ == this) {
        auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
        std::size_t from = static_cast<std::size_t>(it - sublayers_.begin());
        sublayers_.erase(it);
        if (at > from) --at;
    } else if (layer->superlayer_) {
        layer->removeFromSuperlayer();
    }
    // An index past the end appends, which is how addSublayer passes size().
    at = std::min(at, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(at), layer);
    layer->superlayer_ = this;
    setNeedsDisplay();
}

void Layer::removeFromSuperlayer() {
    Layer* super = superlayer_;
    if (!super) return;
    // Keeps this layer alive while the superlayer's entry, possibly its last owner, is erased.
    // Every layer with a superlayer arrived through insertSublayer as a shared handle, so
    // shared_from_this has an owner.
    auto keep = shared_from_this();
    auto& list = super->sublayers_;
    list.erase(std::find(list.begin(), list.end(), keep));
    superlayer_ = nullptr;
    // The former superlayer is redrawn because this layer no longer reaches any view.
    super->setNeedsDisplay();
}

// A detached tree yields null, and setNeedsDisplay then does nothing.
View* Layer::owningView() const {
    const Layer* l = this;
    while (l && !l->view_) l = l->superlayer_;
    return l ? l->view_ : nullptr;
}

void Layer::setNeedsDisplay() {
    if (View* v = owningView()) v->setNeedsDisplay();
}

void Layer::drawInContext(cairo_t* cr) const {
    // A clear background draws nothing and leaves the context's path untouched.
    if (backgroundColor_.isClear()) return;
    cairo_set_source_rgba(cr, backgroundColor_.red, backgroundColor_.green, backgroundColor_.blue,
                          backgroundColor_.alpha);
    addShapePath(cr, bounds());
    cairo_fill(cr);
}

void Layer::addShapePath(cairo_t* cr, const Rect& r) const {
    // The radius is capped at half the shorter side: a 100x40 rect with radius 30 is drawn with
    // 20, so the short ends become full semicircles.
    double radius = std::min({cornerRadius_, r.width() / 2, r.height() / 2});
    if (radius <= 0 || maskedCorners_ == CornerMask::none) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    // Corners outside the mask get radius 0 and stay square.
    auto rad = [&](CornerMask c) { return contains(maskedCorners_, c) ? radius : 0.0; };
    double tl = rad(CornerMask::layerMinXMinYCorner), tr = rad(CornerMask::layerMaxXMinYCorner);
    double bl = rad(CornerMask::layerMinXMaxYCorner), br = rad(CornerMask::layerMaxXMaxYCorner);
    // Traces clockwise from the end of the top-left curve. In cairo's y-down space -π/2 points up,
    // so each arc turns 90 degrees into the next edge.
    cairo_new_sub_path(cr);
    cairo_move_to(cr, r.minX() + tl, r.minY());
    cairo_line_to(cr, r.maxX() - tr, r.minY());
    if (tr > 0) cairo_arc(cr, r.maxX() - tr, r.minY() + tr, tr, -M_PI / 2, 0);
    cairo_line_to(cr, r.maxX(), r.maxY() - br);
    if (br > 0) cairo_arc(cr, r.maxX() - br, r.maxY() - br, br, 0, M_PI / 2);
    cairo_line_to(cr, r.minX() + bl, r.maxY());
    if (bl > 0) cairo_arc(cr, r.minX() + bl, r.maxY() - bl, bl, M_PI / 2, M_PI);
    cairo_line_to(cr, r.minX(), r.minY() + tl);
    if (tl > 0) cairo_arc(cr, r.minX() + tl, r.minY() + tl, tl, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace platform
