#pragma once
// The drawn appearance of a rectangle: background, corner radius (on chosen corners), border,
// clipping, and sublayers. Each View owns one layer (view->layer()) whose bounds are the view's
// bounds; free sublayers (a GradientLayer, say) can be added to it and are drawn above the
// view's background and below the view's own content and its subviews, in order.
//
// Ownership: a layer owns its sublayers (shared handles); the superlayer pointer is plain.
// Main thread only. Changes tell the owning view to redraw.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

typedef struct _cairo cairo_t;

namespace platform {

class View;

// Which corners a corner radius rounds (minX/minY is the top-left corner).
enum class CornerMask : std::uint8_t {
    none = 0,
    layerMinXMinYCorner = 1,
    layerMaxXMinYCorner = 2,
    layerMinXMaxYCorner = 4,
    layerMaxXMaxYCorner = 8,
    all = 15,
};
constexpr CornerMask operator|(CornerMask a, CornerMask b) {
    return static_cast<CornerMask>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool contains(CornerMask set, CornerMask corner) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(corner)) != 0;
}

class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    static std::shared_ptr<Layer> make() { return std::make_shared<Layer>(); }

    // Geometry. A view's own layer takes the view's bounds; frame() of a free sublayer is in
    // its superlayer's coordinates.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return {0, 0, frame().width(), frame().height()}; }

    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    CornerMask maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(CornerMask corners);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    Color borderColor() const { return borderColor_; }
    void setBorderColor(const Color& color);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);

    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayer(std::shared_ptr<Layer> layer, std::size_t at);
    void removeFromSuperlayer();
    Layer* superlayer() const { return superlayer_; }

    // The view whose layer this is, or whose layer holds this one.
    View* owningView() const;
    // Asks for this layer (and so its view) to be drawn again.
    void setNeedsDisplay();

    // Draws this layer's own content (not its sublayers) into `cr`, whose origin is the
    // layer's top-left corner, in points. The base draws the background colour; the caller
    // has already clipped to the rounded shape when masksToBounds is on.
    virtual void drawInContext(cairo_t* cr) const;

    // Adds the rounded-rectangle path of this layer's shape (corner radius and masked corners)
    // for `rect` to `cr`.
    void addShapePath(cairo_t* cr, const Rect& rect) const;

private:
    friend class View;
    Rect frame_;
    Color backgroundColor_;
    double cornerRadius_ = 0;
    CornerMask maskedCorners_ = CornerMask::all;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    bool masksToBounds_ = false;
    double opacity_ = 1;
    bool hidden_ = false;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    Layer* superlayer_ = nullptr;
    View* view_ = nullptr;  // set on a view's own layer
};

}  // namespace platform
