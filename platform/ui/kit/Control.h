#pragma once
// Control: a view that turns touches into actions sent to targets (target-action), with a
// state (normal, highlighted, disabled, selected). Buttons and text fields derive from it.
//
// Targets are not owned. A raw-pointer target must outlive the control or remove itself
// (the usual case: a view or screen that owns the control); a weak target is skipped once gone.
// Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

enum class ControlEvent : unsigned {
    touchDown = 1 << 0,
    touchDragInside = 1 << 2,
    touchDragOutside = 1 << 3,
    touchUpInside = 1 << 6,
    touchUpOutside = 1 << 7,
    touchCancel = 1 << 8,
    valueChanged = 1 << 12,
    primaryActionTriggered = 1 << 13,
    editingDidBegin = 1 << 16,
    editingChanged = 1 << 17,
    editingDidEnd = 1 << 18,
    editingDidEndOnExit = 1 << 19,
    allEvents = 0xFFFFFFFF,
};
constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
    return static_cast<ControlEvent>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(ControlEvent set, ControlEvent e) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(e)) != 0;
}

// State bits; normal is no bit.
enum class ControlState : unsigned { normal = 0, highlighted = 1, disabled = 2, selected = 4, focused = 8 };
constexpr ControlState operator|(ControlState a, ControlState b) {
    return static_cast<ControlState>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(ControlState set, ControlState s) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(s)) != 0;
}

enum class ContentHorizontalAlignment { center, left, right, fill, leading, trailing };
enum class ContentVerticalAlignment { center, top, bottom, fill };

class Control : public View {
public:
    explicit Control(const Rect& frame = {});

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    ControlState state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
    ContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(ContentVerticalAlignment alignment);

    // target->action() when one of `events` happens.
    template <typename T>
    void addTarget(T* target, void (T::*action)(), ControlEvent events) {
        addEntry(
            target, [target, action](Control&) { (target->*action)(); }, events);
    }
    // target->action(sender).
    template <typename T, typename Sender>
    void addTarget(T* target, void (T::*action)(Sender&), ControlEvent events) {
        addEntry(
            target,
            [target, action](Control& c) {
                if (auto* s = dynamic_cast<Sender*>(&c)) (target->*action)(*s);
            },
            events);
    }
    // A weakly held target: nothing happens once it is gone.
    template <typename T>
    void addTarget(const std::weak_ptr<T>& target, void (T::*action)(), ControlEvent events) {
        addEntry(
            nullptr,
            [target, action](Control&) {
                if (auto t = target.lock()) ((*t).*action)();
            },
            events);
    }
    // A closure; returns nothing to remove it by (use removeTarget(nullptr, events)).
    void addAction(std::function<void(Control&)> action, ControlEvent events) {
        addEntry(nullptr, std::move(action), events);
    }
    // Removes `target`'s entries for `events` (null target: every entry for those events).
    void removeTarget(const void* target, ControlEvent events = ControlEvent::allEvents);
    bool hasTargets(ControlEvent events) const;

    // Sends the actions registered for `events` (the control stays alive meanwhile).
    void sendActions(ControlEvent events);

    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void touchesCancelled(const std::vector<Touch>& touches) override;

protected:
    // Called after enabled, selected or highlighted changed.
    virtual void stateDidChange() {}

private:
    struct Entry {
        const void* target;
        std::function<void(Control&)> action;
        ControlEvent events;
    };
    void addEntry(const void* target, std::function<void(Control&)> action, ControlEvent events);
    bool touchInside(const Touch& touch) const;

    std::vector<Entry> entries_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    ContentHorizontalAlignment horizontalAlignment_ = ContentHorizontalAlignment::center;
    ContentVerticalAlignment verticalAlignment_ = ContentVerticalAlignment::center;
};

}  // namespace platform
