#pragma once
// The filter popover: three stacked buttons titled "All", "Favorites" and "Last added" (the
// localized texts of those keys), with hairline separators, in a rounded bordered frame. Its
// width is preferredWidth(), whatever width it was made with. A tap calls
// modulatedButtonMapping_onButtonSelection with the button's index. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/kit/Button.h"

namespace velmora {

class PopoverCollectionViewFor3Keys : public platform::View {
public:
    explicit PopoverCollectionViewFor3Keys(const platform::Rect& frame = {});

    const std::vector<std::string> buttonTitles;
    std::function<void(int)> modulatedButtonMapping_onButtonSelection;

    // The widest title in the title font plus 32, and no less than 328 (tablet) / 174 (phone).
    double preferredWidth() const;
    // The buttons, top to bottom (tag = index).
    const std::vector<std::shared_ptr<platform::Button>>& buttons() const { return buttons_; }

    void handleUserInteractionForButtonTappedEvent(platform::Button& sender);

private:
    void setupButtons();
    std::vector<std::shared_ptr<platform::Button>> buttons_;
};

}  // namespace velmora
