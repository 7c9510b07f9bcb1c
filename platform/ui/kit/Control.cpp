/*
 * Holds a control's enabled, selected and highlighted flags, its target-action entries and its
 * touch tracking. Touch callbacks flip the highlight as the touch moves in and out of an enlarged
 * bounds. They send events through sendActions, which calls each entry whose event mask overlaps.
 * Every flag setter reports through stateDidChange only on a real change.
 */
#include "platform/ui/kit/Control.h"

#include <algorithm>

namespace platform {

namespace {
// How far outside its bounds a touch may wander and still count as inside (as on the phone).
constexpr double kTouchSlop = 70;
}  // namespace

Control::Control(const Rect& frame) : View(frame) {}

void Control::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Disabling drops the highlight in the same step, so subclasses get a single stateDidChange.
    if (!enabled) highlighted_ = false;
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    stateDidChange();
}

ControlState Control::state() const {
    // Bits combine: highlighted and selected give 1 | 4 = 5; all flags clear gives normal (0).
    unsigned s = 0;
    if (highlighted_) s |= static_cast<unsigned>(ControlState::highlighted);
    if (!enabled_) s |= static_cast<unsigned>(ControlState::disabled);
    if (selected_) s |= static_cast<unsigned>(ControlState::selected);
    return static_cast<ControlState>(s);
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment alignment) {
    horizontalAlignment_ = alignment;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment alignment) {
    verticalAlignment_ = alignment;
    setNeedsLayout();
}

void Control::addEntry(const void* target, std::function<void(Control&)> action, ControlEvent events) {
    entries_.push_back({target, std::move(action), events});
}

void Control::removeTarget(const void* target, ControlEvent events) {
    for (auto& e : entries_) {
        // A null target matches every entry, including weak targets and closures, which are stored
        // with a null target.
        if (target && e.target != target) continue;
        // Only the given event bits are cleared. An entry for touchDown | touchUpInside with
        // touchDown removed keeps touchUpInside; entries left with no bits are erased below.
        e.events = static_cast<ControlEvent>(static_cast<unsigned>(e.events) & ~static_cast<unsigned>(events));
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return static_cast<unsigned>(e.events) == 0; }),
                   entries_.end());
}

bool Control::hasTargets(ControlEvent events) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return (static_cast<unsigned>(e.events) & static_cast<unsigned>(events)) != 0;
    });
}

void Control::sendActions(ControlEvent events) {
    // Holds the control alive while actions run, in case one of them releases it.
    auto keep = self();
    // Actions may add or remove targets: run a copy.
    std::vector<Entry> entries = entries_;
    for (auto& e : entries)
        if ((static_cast<unsigned>(e.events) & static_cast<unsigned>(events)) != 0) e.action(*this);
}

bool Control::touchInside(const Touch& touch) const {
    Point p = touch.locationIn(this);
    // Negative insets grow the bounds by 70 on each side: a 100 by 44 control accepts points from
    // -70 to 170 across and -70 to 114 down.
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
}

// A control keeps its touches (they do not travel on to the superview).
void Control::touchesBegan(const std::vector<Touch>&) {
    // A disabled control neither tracks nor highlights, and moves and ends are also ignored while
    // disabled.
    if (!enabled_) return;
    tracking_ = true;
    setHighlighted(true);
    sendActions(ControlEvent::touchDown);
}

void Control::touchesMoved(const std::vector<Touch>& touches) {
    if (!enabled_ || !tracking_ || touches.empty()) return;
    // Only the first touch is considered.
    bool inside = touchInside(touches.front());
    setHighlighted(inside);
    sendActions(inside ? ControlEvent::touchDragInside : ControlEvent::touchDragOutside);
}

void Control::touchesEnded(const std::vector<Touch>& touches) {
    if (!enabled_ || !tracking_ || touches.empty()) return;
    tracking_ = false;
    bool inside = touchInside(touches.front());
    setHighlighted(false);
    // An inside release sends both events in one call, so an entry registered for both runs once.
    if (inside)
        sendActions(ControlEvent::touchUpInside | ControlEvent::primaryActionTriggered);
    else
        sendActions(ControlEvent::touchUpOutside);
}

void Control::touchesCancelled(const std::vector<Touch>&) {
    // Cancellation is not checked against enabled, so a control disabled mid-touch still clears
    // tracking and reports touchCancel.
    if (!tracking_) return;
    tracking_ = false;
    setHighlighted(false);
    sendActions(ControlEvent::touchCancel);
}

}  // namespace platform
