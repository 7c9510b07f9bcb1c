#pragma once
// A label: read-only text in one style. Its intrinsic size is the text's size (its height
// follows its width when it wraps). Main thread only.
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/View.h"

namespace platform {

class Label : public View {
public:
    explicit Label(const Rect& frame = {});

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const Font& font() const { return style_.font; }
    // nullopt (an unresolved font name) keeps... the default font, as on the phone.
    void setFont(const std::optional<Font>& font);
    Color textColor() const { return style_.color; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return style_.alignment; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return style_.numberOfLines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return style_.lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor);
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // The style as drawn now (font shrunk to fit when adjustsFontSizeToFitWidth).
    TextStyle effectiveStyle() const;

    Size intrinsicContentSize() const override;
    bool intrinsicHeightDependsOnWidth() const override;
    Size intrinsicContentSizeForWidth(double width) const override;
    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;
    bool hasCustomDrawing() const override { return !text_.empty(); }

private:
    void changed(bool affectsSize);
    Size measured(double width) const;
    std::string text_;
    TextStyle style_;
    bool adjustsFontSizeToFitWidth_ = false;
    double minimumScaleFactor_ = 0;
    double preferredMaxLayoutWidth_ = 0;
    bool enabled_ = true;
    // Last measurements by width (layout asks again and again while solving).
    mutable std::vector<std::pair<double, Size>> measureCache_;
};

}  // namespace platform
