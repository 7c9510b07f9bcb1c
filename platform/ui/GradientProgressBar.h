#pragma once
// GradientProgressBar: a horizontal progress bar. Its own background (the view's background
// colour, border and corners, set by its user) is the track; the part from the leading edge to
// the progress is filled with a linear gradient of gradientColors(), left to right, that spans
// the filled part. setProgress(value, animated) moves the fill's edge over kAnimationDuration
// with an ease-out curve, starting from where it is shown at that moment, so that quick
// successive calls glide on. For a bar that fills from the right, mirror it (scale -1 on x).
//
// Progress is kept between 0 and 1 (values outside are clamped). Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/GradientLayer.h"
#include "platform/ui/View.h"

namespace platform {

class GradientProgressBar : public View {
public:
    static constexpr double kAnimationDuration = 0.08;

    explicit GradientProgressBar(const Rect& frame = {});

    float progress() const { return progress_; }
    void setProgress(float progress, bool animated);

    const std::vector<Color>& gradientColors() const { return gradientColors_; }
    void setGradientColors(std::vector<Color> colors);

    // The filled part (a subview), for tests and the view debugger.
    const View& fillView() const { return *fill_; }

    void layoutSubviews() override;

private:
    Rect fillFrame() const;

    float progress_ = 0;
    std::vector<Color> gradientColors_;
    std::shared_ptr<View> fill_;
    std::shared_ptr<GradientLayer> gradient_;
};

}  // namespace platform
