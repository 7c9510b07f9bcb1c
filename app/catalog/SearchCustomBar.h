#pragma once
// The top bar's search field: a text field with a search icon and a Cancel button beside it.
// Cancel empties the field, then calls cancledButtonTapped. The catalog screen is the field's
// delegate and matches what is typed (see CatalogSearch.h). Main thread only.
#include <functional>
#include <memory>

#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/StackView.h"
#include "platform/ui/kit/TextField.h"

namespace velmora {

class SearchCustomBar : public platform::View {
public:
    explicit SearchCustomBar(const platform::Rect& frame = {});

    std::function<void()> cancledButtonTapped;

    platform::TextField& textField() { return *textField_; }
    const std::shared_ptr<platform::TextField>& textFieldHandle() const { return textField_; }
    platform::Button& cancelButton() { return *cancelButton_; }

    // The Cancel button's action.
    void handleCancelButtonTapEventWithGrace();

    void updateConstraints() override;

private:
    std::shared_ptr<platform::TextField> textField_;
    std::shared_ptr<platform::Button> cancelButton_;
    std::shared_ptr<platform::StackView> stack_;
    bool constraintsMade_ = false;
};

}  // namespace velmora
