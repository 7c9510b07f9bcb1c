#pragma once
// Shows an image in its bounds by its content mode (scale to fill, aspect fit, aspect fill,
// centred, ...). Template images take the view's tint colour. Intrinsic size: the image's size.
// User interaction is off by default. Main thread only.
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform {

class ImageView : public View {
public:
    explicit ImageView(const Rect& frame = {});
    explicit ImageView(ImagePtr image);

    const ImagePtr& image() const { return image_; }
    virtual void setImage(ImagePtr image);
    const ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // Where the image lands in `bounds` for a content mode.
    static Rect imageRect(Size imageSize, const Rect& bounds, ContentMode mode);

    Size intrinsicContentSize() const override;
    void draw(cairo_t* cr, const Rect& rect) override;
    bool hasCustomDrawing() const override { return image_ != nullptr; }
    void tintColorDidChange() override;

private:
    ImagePtr image_;
    ImagePtr highlightedImage_;
    bool highlighted_ = false;
};

}  // namespace platform
