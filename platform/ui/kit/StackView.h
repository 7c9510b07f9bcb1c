#pragma once
// StackView: lines its arranged subviews up along an axis with a spacing, by constraints it
// makes and replaces itself (arranged subviews lose their autoresizing-mask constraints).
// Hidden arranged subviews take no room. Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

namespace platform {

enum class StackViewDistribution { fill, fillEqually, fillProportionally };
// Cross-axis placement; top/bottom for horizontal stacks, leading/trailing for vertical ones.
enum class StackViewAlignment { fill, leading, top, center, trailing, bottom };

class StackView : public View {
public:
    explicit StackView(const std::vector<std::shared_ptr<View>>& arrangedSubviews = {});

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(std::shared_ptr<View> view);
    void insertArrangedSubview(std::shared_ptr<View> view, std::size_t at);
    // Stops arranging the view (it stays a subview, as on the phone).
    void removeArrangedSubview(const View* view);

    LayoutConstraintAxis axis() const { return axis_; }
    void setAxis(LayoutConstraintAxis axis);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    StackViewDistribution distribution() const { return distribution_; }
    void setDistribution(StackViewDistribution distribution);
    StackViewAlignment alignment() const { return alignment_; }
    void setAlignment(StackViewAlignment alignment);

    void updateConstraints() override;
    void layoutSubviews() override;
    void willRemoveSubview(View* subview) override;

private:
    void rebuild();
    std::vector<bool> hiddenSignature() const;

    std::vector<std::shared_ptr<View>> arranged_;
    std::vector<LayoutConstraintPtr> made_;
    std::vector<bool> madeFor_;
    LayoutConstraintAxis axis_ = LayoutConstraintAxis::horizontal;
    double spacing_ = 0;
    StackViewDistribution distribution_ = StackViewDistribution::fill;
    StackViewAlignment alignment_ = StackViewAlignment::fill;
};

}  // namespace platform
