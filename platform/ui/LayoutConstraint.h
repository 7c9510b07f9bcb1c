#pragma once
// Constraints between layout items (views and layout guides), made from anchors:
//
//   NSLayoutConstraint::activate({
//       title->leadingAnchor().constraint(equalTo: ...)  ->
//       title->leadingAnchor().constraint(equalTo(bar->leadingAnchor()), 16),
//       icon->widthAnchor().constraint(equalToConstant(24)),
//   });
//
// first.attribute (relation) second.attribute * multiplier + constant, at a priority.
// An active constraint is installed on the nearest common ancestor of its items (that view's
// constraints()) and keeps its items weakly; deactivating uninstalls it. A constraint activated
// before its views are owned (inside a view's constructor) or before they share a tree is kept
// by its views and installed as soon as both hold; it counts as active meanwhile.
// Main thread only.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class LayoutItem;
class View;

enum class LayoutAttribute {
    notAnAttribute,
    left,
    right,
    top,
    bottom,
    leading,
    trailing,
    width,
    height,
    centerX,
    centerY
};

enum class LayoutRelation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

// A priority 1...1000; 1000 is required.
struct LayoutPriority {
    float rawValue = 1000;
    constexpr LayoutPriority() = default;
    constexpr LayoutPriority(float value) : rawValue(value) {}  // NOLINT: numbers are priorities
    constexpr operator float() const { return rawValue; }       // NOLINT
    static const LayoutPriority required;
    static const LayoutPriority defaultHigh;
    static const LayoutPriority dragThatCanResizeScene;
    static const LayoutPriority defaultLow;
    static const LayoutPriority fittingSizeLevel;
};
inline constexpr LayoutPriority LayoutPriority::required{1000};
inline constexpr LayoutPriority LayoutPriority::defaultHigh{750};
inline constexpr LayoutPriority LayoutPriority::dragThatCanResizeScene{510};
inline constexpr LayoutPriority LayoutPriority::defaultLow{250};
inline constexpr LayoutPriority LayoutPriority::fittingSizeLevel{50};

class LayoutConstraint;
using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    // Prefer the anchors; this is the general form. `second` may be null for a constant.
    static LayoutConstraintPtr make(LayoutItem* first, LayoutAttribute firstAttribute, LayoutRelation relation,
                                    LayoutItem* second, LayoutAttribute secondAttribute, double multiplier,
                                    double constant);

    static void activate(std::initializer_list<LayoutConstraintPtr> constraints);
    static void activate(const std::vector<LayoutConstraintPtr>& constraints);
    static void deactivate(std::initializer_list<LayoutConstraintPtr> constraints);
    static void deactivate(const std::vector<LayoutConstraintPtr>& constraints);

    LayoutItem* firstItem() const;  // null once the item is gone
    LayoutItem* secondItem() const;
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    LayoutRelation relation() const { return relation_; }
    double multiplier() const { return multiplier_; }

    double constant() const { return constant_; }
    void setConstant(double constant);
    LayoutPriority priority() const { return priority_; }
    // Changing between required and not-required on an active constraint is allowed here
    // (it is re-added), unlike on the phone toolkit.
    void setPriority(LayoutPriority priority);
    bool isActive() const { return installedOn_ != nullptr || pending_; }
    void setActive(bool active);
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    // "<Label:0x...>.width == 24" — for messages.
    std::string description() const;

    // The view the constraint is installed on while active (null while it waits for its views).
    View* installedOn() const { return installedOn_; }
    // How many active constraints wait for their views to be owned or in one tree.
    static std::size_t pendingCount();

    LayoutConstraint(LayoutItem* first, LayoutAttribute firstAttribute, LayoutRelation relation, LayoutItem* second,
                     LayoutAttribute secondAttribute, double multiplier, double constant);

private:
    friend class View;
    friend class LayoutEngine;
    void changed();
    // Pending constraints: kept by the views they name until they can be installed.
    void setPending(bool pending);
    void itemOwned(View* view);
    void itemGone();
    void installIfReady();
    View* owningViewIfAlive(bool first) const;

    std::weak_ptr<LayoutItem> first_;
    std::weak_ptr<LayoutItem> second_;
    LayoutItem* firstRaw_ = nullptr;
    LayoutItem* secondRaw_ = nullptr;
    LayoutAttribute firstAttribute_;
    LayoutAttribute secondAttribute_;
    LayoutRelation relation_;
    double multiplier_;
    double constant_;
    LayoutPriority priority_ = LayoutPriority::required;
    std::string identifier_;
    View* installedOn_ = nullptr;
    bool pending_ = false;
    std::uint64_t revision_ = 0;  // bumped on each change that the layout engine must see
};

using NSLayoutConstraint = LayoutConstraint;

}  // namespace platform
