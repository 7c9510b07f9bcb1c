#pragma once
// A spinning activity indicator: twelve fading spokes turning while it animates, hidden while
// stopped when hidesWhenStopped (the default). Styles: medium (platform value 100, 20 points)
// and large (101, 37 points). Animation runs on a main run loop timer held weakly.
// Main thread only.
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace platform {

class ActivityIndicatorView : public View {
public:
    enum class Style { medium = 100, large = 101 };

    explicit ActivityIndicatorView(Style style = Style::medium);
    ~ActivityIndicatorView() override;

    Style style() const { return style_; }
    void setStyle(Style style);
    Color color() const { return color_; }
    void setColor(const Color& color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // Which spoke is brightest (advances while animating).
    int phase() const { return phase_; }

    Size intrinsicContentSize() const override;
    void draw(cairo_t* cr, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    void didMoveToWindow() override;

private:
    void updateTimer();
    Style style_;
    Color color_ = Color::gray();
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    int phase_ = 0;
    std::shared_ptr<Timer> timer_;
};

}  // namespace platform
