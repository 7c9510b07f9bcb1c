#pragma once
// Button: a control showing a title, an image and a background image chosen by its state.
// The custom type draws exactly what it is given; the system type tints its title and
// template images with the tint colour and dims them while highlighted.
//
// Per-state values fall back to the normal state's. The title label, image view and
// background image view are the button's own subviews (titleLabel(), imageView()), so their
// font, shrinking and content mode are set on them. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/Control.h"

namespace platform {

enum class ButtonType { custom, system };

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::custom, const Rect& frame = {});
    static std::shared_ptr<Button> make(ButtonType type = ButtonType::custom) { return View::make<Button>(type); }

    ButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, ControlState state = ControlState::normal);
    std::optional<std::string> title(ControlState state) const;
    void setTitleColor(std::optional<Color> color, ControlState state = ControlState::normal);
    std::optional<Color> titleColor(ControlState state) const;
    void setImage(ImagePtr image, ControlState state = ControlState::normal);
    ImagePtr image(ControlState state) const;
    void setBackgroundImage(ImagePtr image, ControlState state = ControlState::normal);
    ImagePtr backgroundImage(ControlState state) const;

    // What the button shows in its current state.
    std::optional<std::string> currentTitle() const { return title(state()); }
    Color currentTitleColor() const;
    ImagePtr currentImage() const { return image(state()); }
    ImagePtr currentBackgroundImage() const { return backgroundImage(state()); }

    Label* titleLabel() const { return titleLabel_.get(); }
    ImageView* imageView() const { return imageView_.get(); }

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void tintColorDidChange() override;

protected:
    void stateDidChange() override;

private:
    template <typename V>
    static std::optional<V> lookup(const std::map<unsigned, V>& values, ControlState state);
    void refresh();
    Size titleSize(double maxWidth = 0) const;
    Size imageSize() const;

    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, ImagePtr> images_;
    std::map<unsigned, ImagePtr> backgroundImages_;
    std::shared_ptr<ImageView> backgroundView_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
};

}  // namespace platform
