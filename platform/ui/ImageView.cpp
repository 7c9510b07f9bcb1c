/*
 * Shows an image, or its highlighted variant while highlighted, inside the view's bounds.
 * imageRect places the image by content mode, and draw clips to the bounds and draws the chosen
 * image with the tint colour. setImage redraws on any change but invalidates the intrinsic size
 * only when the image's size changes.
 */
#include "platform/ui/ImageView.h"

#include <cairo.h>

#include <algorithm>

namespace platform {

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

// Sizes the bounds to the image, so a view built from an image starts at its natural size; a null
// image leaves the zero frame.
ImageView::ImageView(ImagePtr image) : ImageView(Rect{}) {
    if (image) setBounds({0, 0, image->size().width, image->size().height});
    image_ = std::move(image);
}

void ImageView::setImage(ImagePtr image) {
    requireMainThread();
    if (image == image_) return;
    // Null on either side counts as a size change, so going from no image to one, or back,
    // refreshes the intrinsic size.
    bool sizeChanged = !image || !image_ || !(image->size() == image_->size());
    image_ = std::move(image);
    if (sizeChanged) invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImagePtr image) {
    requireMainThread();
    highlightedImage_ = std::move(image);
    // The highlighted image is only shown while highlighted, so a redraw is needed only then.
    if (highlighted_) setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
    requireMainThread();
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void ImageView::tintColorDidChange() { setNeedsDisplay(); }

Size ImageView::intrinsicContentSize() const {
    if (!image_) return {noIntrinsicMetric, noIntrinsicMetric};
    return image_->size();
}

Rect ImageView::imageRect(Size s, const Rect& b, ContentMode mode) {
    // An empty or negative image size cannot be scaled, so the image just fills the bounds.
    if (s.width <= 0 || s.height <= 0) return b;
    switch (mode) {
    case ContentMode::scaleToFill:
    case ContentMode::redraw: return b;
    case ContentMode::scaleAspectFit:
    case ContentMode::scaleAspectFill: {
        double sx = b.width() / s.width, sy = b.height() / s.height;
        // Aspect fit takes the smaller scale and fill the larger. A 100 x 50 image in 200 x 200
        // bounds gives scales 2 and 4, so fit is 200 x 100 at y 50, and fill is 400 x 200 at x
        // -100.
        double k = mode == ContentMode::scaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        double w = s.width * k, h = s.height * k;
        return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    }
    case ContentMode::center: return {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::top: return {b.midX() - s.width / 2, b.minY(), s.width, s.height};
    case ContentMode::bottom: return {b.midX() - s.width / 2, b.maxY() - s.height, s.width, s.height};
    case ContentMode::left: return {b.minX(), b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::right: return {b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::topLeft: return {b.minX(), b.minY(), s.width, s.height};
    case ContentMode::topRight: return {b.maxX() - s.width, b.minY(), s.width, s.height};
    case ContentMode::bottomLeft: return {b.minX(), b.maxY() - s.height, s.width, s.height};
    case ContentMode::bottomRight: return {b.maxX() - s.width, b.maxY() - s.height, s.width, s.height};
    }
    return b;
}

void ImageView::draw(cairo_t* cr, const Rect&) {
    const ImagePtr& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (!shown) return;
    Rect b{0, 0, bounds().width(), bounds().height()};
    cairo_save(cr);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_clip(cr);  // aspect fill never spills out of the view
    shown->draw(cr, imageRect(shown->size(), b, contentMode()), tintColor());
    cairo_restore(cr);
}

}  // namespace platform
