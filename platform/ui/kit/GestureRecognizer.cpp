/*
 * Keeps gesture recognisers in a process-wide map keyed by view address, and implements tap
 * recognition. A recogniser knows its view through a raw pointer paired with a weak pointer to the
 * view's layer, so view() turns null once the view is gone. prune and gestureRecognizers use this
 * to ignore stale entries. The tap recogniser records the start point in touchBegan and judges the
 * tap in touchEnded.
 */
#include "platform/ui/kit/GestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/ui/View.h"

namespace platform {

namespace {
// Maximum distance, in window points, between touch start and end for a tap.
constexpr double kTapSlop = 10;

// Recognisers by view. Entries whose view is gone are dropped as they are met, so a new view
// at a freed address never inherits them.
std::unordered_map<const View*, std::vector<std::shared_ptr<GestureRecognizer>>>& registry() {
    static std::unordered_map<const View*, std::vector<std::shared_ptr<GestureRecognizer>>> map;
    return map;
}
void prune() {
    auto& map = registry();
    for (auto it = map.begin(); it != map.end();) {
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& r) { return r->view() == nullptr; }),
                   list.end());
        // Lists that become empty are erased so the map does not keep entries for dead views.
        it = list.empty() ? map.erase(it) : std::next(it);
    }
}
}  // namespace

// viewLife_ expiring means the layer, and so the view, is gone.
View* GestureRecognizer::view() const { return viewLife_.expired() ? nullptr : view_; }

Point GestureRecognizer::locationIn(const View* view) const {
    // A null view returns the stored window point unchanged.
    return view ? view->convertPointFrom(location_, nullptr) : location_;
}

void TapGestureRecognizer::touchBegan(Point windowPoint) {
    start_ = windowPoint;
    location_ = windowPoint;
    tracking_ = true;
}

bool TapGestureRecognizer::touchEnded(Point windowPoint) {
    if (!tracking_ || !isEnabled()) return false;
    tracking_ = false;
    View* v = view();
    if (!v) return false;
    // Straight-line distance: a move of (6, 8) is exactly 10 and still a tap; (6, 9) is not.
    if (std::hypot(windowPoint.x - start_.x, windowPoint.y - start_.y) > kTapSlop) return false;
    // The end point must also fall inside the view's own bounds, with no slop.
    if (!v->bounds().contains(v->convertPointFrom(windowPoint, nullptr))) return false;
    location_ = windowPoint;
    if (action_) action_(*this);
    return true;
}

void addGestureRecognizer(View& view, std::shared_ptr<GestureRecognizer> recognizer) {
    // Pruning first removes entries left by a dead view whose address this view may now reuse.
    prune();
    recognizer->view_ = &view;
    recognizer->viewLife_ = std::static_pointer_cast<const void>(view.layer().shared_from_this());
    registry()[&view].push_back(std::move(recognizer));
}

void removeGestureRecognizer(View& view, const GestureRecognizer* recognizer) {
    auto it = registry().find(&view);
    if (it == registry().end()) return;
    auto& list = it->second;
    // Matched by pointer identity; an emptied list stays in the map until the next prune.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& r) { return r.get() == recognizer; }),
               list.end());
}

std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers(const View& view) {
    auto it = registry().find(&view);
    if (it == registry().end()) return {};
    std::vector<std::shared_ptr<GestureRecognizer>> out;
    for (auto& r : it->second)
        if (r->view() == &view) out.push_back(r);
    return out;
}

}  // namespace platform
