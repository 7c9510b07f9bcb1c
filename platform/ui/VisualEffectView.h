#pragma once
// A view that shows a blurred, tinted copy of what lies behind it (dark, light or regular
// blur), with a contentView for subviews drawn sharp on top. The renderer does the blur when
// it composites the view (a box blur of a downscaled copy of the pixels behind it).
// Main thread only.
#include <memory>

#include "platform/ui/View.h"

namespace platform {

struct BlurEffect {
    enum class Style { extraLight, light, dark, regular, prominent, systemMaterialDark };
    Style style = Style::dark;
    // Blur radius in points and the tint laid over the blurred pixels.
    double radius() const { return 20; }
    Color tint() const;
};

class VisualEffectView : public View {
public:
    explicit VisualEffectView(std::optional<BlurEffect> effect = BlurEffect{});

    const std::optional<BlurEffect>& effect() const { return effect_; }
    void setEffect(std::optional<BlurEffect> effect);
    // Subviews go here; it fills the effect view.
    View& contentView() { return *contentView_; }
    const std::shared_ptr<View>& contentViewHandle() const { return contentView_; }

    void layoutSubviews() override;

private:
    std::optional<BlurEffect> effect_;
    std::shared_ptr<View> contentView_;
};

}  // namespace platform
