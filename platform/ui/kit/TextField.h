#pragma once
// TextField: one line of editable text with a placeholder, an optional left view, a border
// style, a caret, editing keys, and a delegate asked before every change.
//
// The delegate (held weakly) sees each change as the platform does: the range of UTF-16 code
// units being replaced and the replacement string; answering false drops the change. Changes
// made by setText() are not offered to the delegate. Editing events (editingDidBegin,
// editingChanged, editingDidEnd, editingDidEndOnExit) go to the control's targets.
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/kit/Control.h"
#include "platform/ui/kit/Responder.h"
#include "platform/ui/kit/Utf16.h"

namespace platform {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // `range` counts UTF-16 code units of the current text.
    virtual bool shouldChangeCharactersIn(TextField&, TextRange /*range*/, const std::string& /*replacementString*/) {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { none, line, bezel, roundedRect };
enum class TextFieldViewMode { never, whileEditing, unlessEditing, always };

class TextField : public Control, public KeyInput {
public:
    explicit TextField(const Rect& frame = {});
    ~TextField() override;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    // The placeholder drawn in a colour of its own (the attributed placeholder).
    void setAttributedPlaceholder(std::string placeholder, Color color);
    Color placeholderColor() const { return placeholderColor_; }

    const Font& font() const { return font_; }
    void setFont(const std::optional<Font>& font);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style);

    View* leftView() const { return leftView_.get(); }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode mode);

    std::weak_ptr<TextFieldDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    // Focus.
    bool isEditing() const { return editing_; }
    bool becomeFirstResponder();
    bool resignFirstResponder() override;
    bool isFirstResponder() const;

    // Caret and selection, in UTF-16 code units.
    TextRange selectedRange() const { return selection_; }
    void setSelectedRange(TextRange range);

    // Typing (also reachable through KeyInput for the host's keyboard).
    void insertText(std::string_view text) override;
    void deleteBackward() override;
    bool pressKey(EditingKey key) override;

    // Where text is drawn (bounds minus border padding and the left view).
    Rect textRect() const;
    Rect leftViewRect() const;

    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    void touchesEnded(const std::vector<Touch>& touches) override;

private:
    // Offers the change to the delegate; applies it when accepted.
    bool replace(TextRange range, const std::string& replacement);
    TextStyle style(bool placeholder) const;
    double caretX() const;
    void updateLeftViewVisibility();

    std::string text_;
    std::string placeholder_;
    Color placeholderColor_ = Color::rgba(0.24, 0.24, 0.26, 0.3);
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::natural;
    TextBorderStyle borderStyle_ = TextBorderStyle::none;
    std::shared_ptr<View> leftView_;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::never;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
    TextRange selection_;
};

}  // namespace platform
