/*
 * Typed anchor values that turn a call like a.constraintEqualTo(b, 8) into a LayoutConstraint
 * between two items' attributes. Each method only forwards to the shared make helper with a
 * relation, a multiplier and a constant. Because horizontal, vertical and size anchors are
 * distinct types, only anchors of the same kind can be related to one another. Only size anchors
 * get constant-only forms and a multiplier.
 */
#pragma once
// Anchors: the edges, centres and dimensions of a layout item, from which constraints are made.
// An anchor is a small value naming (item, attribute); it does not keep the item alive.
// Main thread only.
#include "platform/ui/LayoutConstraint.h"

namespace platform {

// The base holds the (item, attribute) pair and the factory that every typed method calls.
class LayoutAnchorBase {
public:
    // The item may be a view or a layout guide. Nothing here checks that the attribute suits the
    // subclass it is wrapped in.
    LayoutAnchorBase(LayoutItem* item, LayoutAttribute attribute) : item_(item), attribute_(attribute) {}
    LayoutItem* item() const { return item_; }
    LayoutAttribute attribute() const { return attribute_; }

protected:
    // Builds a constraint with this anchor's item as the first item. A null other gives a
    // constant-only constraint whose second attribute is notAnAttribute.
    LayoutConstraintPtr make(LayoutRelation relation, const LayoutAnchorBase* other, double multiplier,
                             double constant) const;
    LayoutItem* item_;
    LayoutAttribute attribute_;
};

// Horizontal positions: leading, trailing, left, right, centerX.
class XAxisAnchor : public LayoutAnchorBase {
public:
    using LayoutAnchorBase::LayoutAnchorBase;
    // Position anchors always use multiplier 1, so a.constraintEqualTo(b, 8) reads a = b + 8.
    LayoutConstraintPtr constraintEqualTo(const XAxisAnchor& other, double constant = 0) const {
        return make(LayoutRelation::equal, &other, 1, constant);
    }
    LayoutConstraintPtr constraintGreaterThanOrEqualTo(const XAxisAnchor& other, double constant = 0) const {
        return make(LayoutRelation::greaterThanOrEqual, &other, 1, constant);
    }
    LayoutConstraintPtr constraintLessThanOrEqualTo(const XAxisAnchor& other, double constant = 0) const {
        return make(LayoutRelation::lessThanOrEqual, &other, 1, constant);
    }
};

// The vertical counterpart of XAxisAnchor, typed apart so that a vertical anchor cannot be related
// to a horizontal one.
class YAxisAnchor : public LayoutAnchorBase {
public:
    using LayoutAnchorBase::LayoutAnchorBase;
    LayoutConstraintPtr constraintEqualTo(const YAxisAnchor& other, double constant = 0) const {
        return make(LayoutRelation::equal, &other, 1, constant);
    }
    LayoutConstraintPtr constraintGreaterThanOrEqualTo(const YAxisAnchor& other, double constant = 0) const {
        return make(LayoutRelation::greaterThanOrEqual, &other, 1, constant);
    }
    LayoutConstraintPtr constraintLessThanOrEqualTo(const YAxisAnchor& other, double constant = 0) const {
        return make(LayoutRelation::lessThanOrEqual, &other, 1, constant);
    }
};

// Size anchors are the only kind that can be fixed to a constant or scaled from another anchor.
class DimensionAnchor : public LayoutAnchorBase {
public:
    using LayoutAnchorBase::LayoutAnchorBase;
    // There is no second item, so width == 24 solves as width = 24 and the multiplier plays no
    // part.
    LayoutConstraintPtr constraintEqualToConstant(double constant) const {
        return make(LayoutRelation::equal, nullptr, 1, constant);
    }
    LayoutConstraintPtr constraintGreaterThanOrEqualToConstant(double constant) const {
        return make(LayoutRelation::greaterThanOrEqual, nullptr, 1, constant);
    }
    LayoutConstraintPtr constraintLessThanOrEqualToConstant(double constant) const {
        return make(LayoutRelation::lessThanOrEqual, nullptr, 1, constant);
    }
    // Reads first = other * multiplier + constant: a multiplier of 0.5 and a constant of 10
    // against an other of 200 give 110.
    LayoutConstraintPtr constraintEqualTo(const DimensionAnchor& other, double multiplier = 1,
                                          double constant = 0) const {
        return make(LayoutRelation::equal, &other, multiplier, constant);
    }
    // The same form with >=; for example, width >= 0.5 * other.width keeps at least half the
    // other's size.
    LayoutConstraintPtr constraintGreaterThanOrEqualTo(const DimensionAnchor& other, double multiplier = 1,
                                                       double constant = 0) const {
        return make(LayoutRelation::greaterThanOrEqual, &other, multiplier, constant);
    }
    // The same form with <=, giving an upper bound scaled from the other anchor.
    LayoutConstraintPtr constraintLessThanOrEqualTo(const DimensionAnchor& other, double multiplier = 1,
                                                    double constant = 0) const {
        return make(LayoutRelation::lessThanOrEqual, &other, multiplier, constant);
    }
};

}  // namespace platform
