#pragma once
// Something constraints can position: a View or a LayoutGuide. It owns four solver variables
// (left, top, width, height) in layout space — the coordinates of the tree's root view, with
// each view at its superview's position plus its frame origin — and hands out anchors.
// Main thread only.
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ConstraintSolver.h"
#include "platform/ui/LayoutAnchor.h"

namespace platform {

class View;

class LayoutItem : public std::enable_shared_from_this<LayoutItem> {
public:
    virtual ~LayoutItem() = default;

    XAxisAnchor leadingAnchor() { return {this, LayoutAttribute::leading}; }
    XAxisAnchor trailingAnchor() { return {this, LayoutAttribute::trailing}; }
    XAxisAnchor leftAnchor() { return {this, LayoutAttribute::left}; }
    XAxisAnchor rightAnchor() { return {this, LayoutAttribute::right}; }
    XAxisAnchor centerXAnchor() { return {this, LayoutAttribute::centerX}; }
    YAxisAnchor topAnchor() { return {this, LayoutAttribute::top}; }
    YAxisAnchor bottomAnchor() { return {this, LayoutAttribute::bottom}; }
    YAxisAnchor centerYAnchor() { return {this, LayoutAttribute::centerY}; }
    DimensionAnchor widthAnchor() { return {this, LayoutAttribute::width}; }
    DimensionAnchor heightAnchor() { return {this, LayoutAttribute::height}; }

    // The view this item belongs to: the view itself, or the guide's owning view.
    virtual View* owningLayoutView() = 0;

    struct Variables {
        SolverVariable left{"left"}, top{"top"}, width{"width"}, height{"height"};
    };
    const Variables& layoutVariables() const { return variables_; }
    // The value of an attribute as a solver expression (leading/trailing by `rightToLeft`).
    SolverExpression expressionFor(LayoutAttribute attribute, bool rightToLeft) const;

private:
    Variables variables_;
};

}  // namespace platform
