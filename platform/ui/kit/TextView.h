#pragma once
// TextView: multi-line text that scrolls when it is taller than the view (read-only here:
// editing is not offered). Without scrolling it sizes to its text for the width it gets.
// Main thread only.
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/kit/ScrollView.h"

namespace platform {

class TextView : public ScrollView {
public:
    explicit TextView(const Rect& frame = {});

    const std::string& text() const { return label_->text(); }
    void setText(std::string text);
    const Font& font() const { return label_->font(); }
    void setFont(const std::optional<Font>& font);
    Color textColor() const { return label_->textColor(); }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return label_->textAlignment(); }
    void setTextAlignment(TextAlignment alignment);
    LineBreakMode lineBreakMode() const { return label_->lineBreakMode(); }
    void setLineBreakMode(LineBreakMode mode);
    // Only read-only text views exist; kept so screens can say so.
    bool isEditable() const { return false; }
    void setEditable(bool) {}
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(const EdgeInsets& inset);

    void setScrollEnabled(bool enabled);

    Size intrinsicContentSize() const override;
    bool intrinsicHeightDependsOnWidth() const override { return !isScrollEnabled(); }
    Size intrinsicContentSizeForWidth(double width) const override;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

private:
    void changed();
    std::shared_ptr<Label> label_;
    EdgeInsets inset_{8, 5, 8, 5};  // the text container inset plus the line padding
    bool selectable_ = true;
};

}  // namespace platform
