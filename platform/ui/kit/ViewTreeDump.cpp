/*
 * Inspects a live view tree: the text and image a view shows, which part of it can be seen and
 * touched in window coordinates, searches by text or accessibility identifier, and a JSON dump.
 * visibleRectInWindow clips the view to its clipping ancestors and the root. coversOf walks the
 * whole tree from the root in painting order to find the touch-taking views painted after the
 * target, and subtract cuts their rectangles out to leave the unobscured pieces. The finders and
 * the JSON dump build on isVisibleOnScreen, which reruns this whole computation for each view, so
 * each call walks the full tree.
 */
#include "platform/ui/kit/ViewTreeDump.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <typeinfo>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/ReusableCell.h"
#include "platform/ui/kit/TextField.h"
#include "platform/ui/kit/TextView.h"
#include "platform/ui/kit/ViewController.h"

namespace platform {

namespace {
// Demangles through the C++ ABI and falls back to the mangled name on failure; the buffer is freed
// with std::free. Only the text after the last "::" is kept, so "platform::Button" gives "Button".
std::string typeName(const std::type_info& type) {
    const char* mangled = type.name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}
}  // namespace

std::string viewTypeName(const View& view) { return typeName(view.viewType()); }

// Only the first class that matches is consulted; when its text is empty, the accessibility label
// is tried. A text field with empty text reports its placeholder.
std::optional<std::string> displayedText(const View& view) {
    if (auto* l = dynamic_cast<const Label*>(&view)) {
        if (!l->text().empty()) return l->text();
    } else if (auto* b = dynamic_cast<const Button*>(&view)) {
        if (auto t = b->currentTitle(); t && !t->empty()) return *t;
    } else if (auto* f = dynamic_cast<const TextField*>(&view)) {
        if (!f->text().empty()) return f->text();
        if (!f->placeholder().empty()) return f->placeholder();
    } else if (auto* t = dynamic_cast<const TextView*>(&view)) {
        if (!t->text().empty()) return t->text();
    }
    if (!view.accessibilityLabel().empty()) return view.accessibilityLabel();
    return std::nullopt;
}

// For a button the current image is used, else its background image; an image with an empty name
// counts as none.
std::optional<std::string> displayedImageName(const View& view) {
    ImagePtr image;
    if (auto* iv = dynamic_cast<const ImageView*>(&view))
        image = iv->image();
    else if (auto* b = dynamic_cast<const Button*>(&view))
        image = b->currentImage() ? b->currentImage() : b->currentBackgroundImage();
    if (image && !image->name().empty()) return image->name();
    return std::nullopt;
}

namespace {
// An alpha below 0.01 counts as not seen, the same as hidden.
bool transparent(const View& v) { return v.isHidden() || v.alpha() < 0.01; }
}  // namespace

// A hidden or transparent view anywhere on the path to the root makes the result empty. The bounds
// in window coordinates are then intersected with each clipping ancestor, and with the root
// whether or not it clips.
Rect visibleRectInWindow(const View& view) {
    for (const View* v = &view; v; v = v->superview())
        if (transparent(*v)) return {};
    Rect r = view.convertRectTo(view.bounds(), nullptr);
    for (const View* a = view.superview(); a; a = a->superview())
        if (a->clipsToBounds() || !a->superview()) r = r.intersection(a->convertRectTo(a->bounds(), nullptr));
    return r;
}

namespace {

// The cell or control whose touch handling a view's touches end up in: the nearest such
// ancestor (or the view itself); null for views outside any.
const View* touchOwner(const View& view) {
    for (const View* v = &view; v; v = v->superview())
        if (dynamic_cast<const Control*>(v) || dynamic_cast<const ReusableCell*>(v)) return v;
    return nullptr;
}

// Uses the same alpha threshold as transparent and also requires user interaction to be enabled.
bool takesTouches(const View& v) { return !v.isHidden() && v.isUserInteractionEnabled() && v.alpha() >= 0.01; }

struct Cover {
    View* view;
    Rect rect;  // the part of the target's visible rect it covers
};

// Walks the tree in painting order (hit-testing goes the other way, so everything painted
// after the target's subtree is above it) and collects the views above `target` that would
// take a touch inside `area`, bottom first.
void collectCovers(View& v, const View& target, const View* owner, const Rect& area, const Rect& clip,
                   bool ancestorsTakeTouches, bool& afterTarget, std::vector<Cover>& out) {
    // Reaching the target sets afterTarget, which is shared by reference across the recursion, and
    // skips its subtree, so neither its own subviews nor anything painted before it count as
    // covers.
    if (&v == &target) {
        afterTarget = true;
        return;
    }
    const bool takes = ancestorsTakeTouches && takesTouches(v);
    // Before the target is reached, subtrees that take no touches are still walked, because the
    // target may lie inside them.
    if (!takes && afterTarget) return;  // nothing inside a view that ignores touches takes them
    // A touch reaches a view only inside the bounds of it and of every ancestor.
    const Rect touchable = takes ? v.convertRectTo(v.bounds(), nullptr).intersection(clip) : Rect{};
    // The touchable rect is passed down as the next clip, so each descendant is limited to the
    // bounds of all its ancestors; a view that takes no touches passes an empty rect. A view with
    // the same cell or control owner as the target is skipped; with no owner, every touch-taking
    // view counts.
    if (takes && afterTarget) {
        if (touchable.isEmpty()) return;
        const Rect covered = touchable.intersection(area);
        if (!covered.isEmpty() && (!owner || touchOwner(v) != owner)) out.push_back({&v, covered});
    }
    for (auto& sub : v.subviews()) collectCovers(*sub, target, owner, area, touchable, takes, afterTarget, out);
}

// Starts from the tree's root, with the root's own window rect as the first clip.
std::vector<Cover> coversOf(const View& view, const Rect& area) {
    if (area.isEmpty()) return {};
    View* root = const_cast<View*>(&view);
    while (root->superview()) root = root->superview();
    std::vector<Cover> covers;
    bool afterTarget = false;
    collectCovers(*root, view, touchOwner(view), area, root->convertRectTo(root->bounds(), nullptr), true, afterTarget,
                  covers);
    return covers;
}

// `pieces` less `hole`: each piece meeting it splits into the bands around it.
void subtract(std::vector<Rect>& pieces, const Rect& hole) {
    // Bands no more than 0.01 points wide or tall are dropped.
    constexpr double kSliver = 0.01;
    std::vector<Rect> out;
    auto keep = [&](Rect r) {
        if (r.width() > kSliver && r.height() > kSliver) out.push_back(r);
    };
    for (const Rect& p : pieces) {
        const Rect i = p.intersection(hole);
        if (i.isEmpty()) {
            out.push_back(p);
            continue;
        }
        // Example: piece (0,0,100,100) less hole (20,30,10,10) gives (0,0,100,30) above,
        // (0,40,100,60) below, (0,30,20,10) on the left and (30,30,70,10) on the right; the bands
        // do not overlap.
        keep({p.minX(), p.minY(), p.width(), i.minY() - p.minY()});
        keep({p.minX(), i.maxY(), p.width(), p.maxY() - i.maxY()});
        keep({p.minX(), i.minY(), i.minX() - p.minX(), i.height()});
        keep({i.maxX(), i.minY(), p.maxX() - i.maxX(), i.height()});
    }
    pieces = std::move(out);
}

double area(const Rect& r) { return r.width() * r.height(); }

}  // namespace

// Because each subtraction splits pieces into disjoint bands, the result stays disjoint. The
// stable sort puts the largest area first and keeps the order of pieces of equal area.
std::vector<Rect> unobscuredRectsInWindow(const View& view) {
    const Rect visible = visibleRectInWindow(view);
    if (visible.isEmpty()) return {};
    std::vector<Rect> pieces{visible};
    for (const Cover& c : coversOf(view, visible)) subtract(pieces, c.rect);
    std::stable_sort(pieces.begin(), pieces.end(), [](const Rect& a, const Rect& b) { return area(a) > area(b); });
    return pieces;
}

std::vector<View*> viewsCovering(const View& view) {
    auto covers = coversOf(view, visibleRectInWindow(view));
    std::vector<View*> out;
    // Covers are collected bottom first, so they are reversed to give topmost first.
    for (auto it = covers.rbegin(); it != covers.rend(); ++it) out.push_back(it->view);
    return out;
}

bool isVisibleOnScreen(const View& view) { return !unobscuredRectsInWindow(view).empty(); }

// Compares the total unobscured area with the area of the unclipped bounds, allowing half a square
// point of slack, so any clipping or cover makes the result false.
bool isWhollyVisibleOnScreen(const View& view) {
    const Rect whole = view.convertRectTo(view.bounds(), nullptr);
    auto pieces = unobscuredRectsInWindow(view);
    if (whole.isEmpty() || pieces.empty()) return false;
    double seen = 0;
    for (const Rect& p : pieces) seen += area(p);
    return seen >= area(whole) - 0.5;
}

// The identifier is preferred to the text; with neither, only the class name is returned.
std::string describeView(const View& view) {
    std::string out = viewTypeName(view);
    if (!view.accessibilityIdentifier().empty()) return out + " \"" + view.accessibilityIdentifier() + "\"";
    if (auto text = displayedText(view)) return out + " \"" + *text + "\"";
    return out;
}

namespace {
// A hidden or transparent view cuts off its whole subtree, even for the searches that do not need
// visibility. Subviews are visited in reverse before their parent, so results run topmost first,
// with subviews ahead of their superview.
void collect(View& v, const std::function<bool(View&)>& match, bool visibleOnly, std::vector<View*>& out) {
    if (transparent(v)) return;
    // Later subviews are on top: visit them first.
    for (auto it = v.subviews().rbegin(); it != v.subviews().rend(); ++it) collect(**it, match, visibleOnly, out);
    if (match(v) && (!visibleOnly || isVisibleOnScreen(v))) out.push_back(&v);
}

// If text is not a valid regular expression, only equality is tested. Equality is checked first,
// so text containing regex metacharacters still matches itself.
std::vector<View*> withText(View& root, std::string_view text, bool visibleOnly) {
    std::optional<std::regex> pattern;
    try {
        pattern.emplace(std::string(text));
    } catch (const std::regex_error&) {}
    std::vector<View*> out;
    collect(
        root,
        [&](View& v) {
            auto t = displayedText(v);
            if (!t) return false;
            if (*t == text) return true;
            return pattern && std::regex_match(*t, *pattern);
        },
        visibleOnly, out);
    // A control's own label repeats the control's text: keep the control.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](View* v) {
                                 // Drops a match when one of its ancestors also matched with the
                                 // same text; a Button and its title Label both showing "OK" leave
                                 // only the Button.
                                 for (View* a = v->superview(); a; a = a->superview())
                                     if (std::find(out.begin(), out.end(), a) != out.end() &&
                                         displayedText(*a) == displayedText(*v))
                                         return true;
                                 return false;
                             }),
              out.end());
    // Exact matches first.
    std::stable_partition(out.begin(), out.end(), [&](View* v) { return displayedText(*v) == text; });
    // Literal matches now come before matches found only by the regex, and each group keeps its
    // topmost-first order.
    return out;
}

// Matches the identifier by exact equality only.
std::vector<View*> withId(View& root, std::string_view identifier, bool visibleOnly) {
    std::vector<View*> out;
    collect(
        root, [&](View& v) { return v.accessibilityIdentifier() == identifier; }, visibleOnly, out);
    return out;
}
}  // namespace

std::vector<View*> findVisibleViewsWithText(View& root, std::string_view text) { return withText(root, text, true); }
std::vector<View*> findVisibleViewsWithId(View& root, std::string_view identifier) {
    return withId(root, identifier, true);
}
std::vector<View*> findViewsWithText(View& root, std::string_view text) { return withText(root, text, false); }
std::vector<View*> findViewsWithId(View& root, std::string_view identifier) { return withId(root, identifier, false); }

namespace {
// Keeps two decimals: 12.3456 becomes 1234.56, which rounds to 1235, giving 12.35.
double rounded(double v) { return std::round(v * 100) / 100; }

// ancestorsVisible says whether no ancestor is hidden or transparent; "visible" also requires
// isVisibleOnScreen. The frame is in window coordinates, and "children" is written only when there
// are subviews.
nlohmann::json toJson(View& v, bool ancestorsVisible) {
    nlohmann::json j;
    j["type"] = viewTypeName(v);
    if (!v.accessibilityIdentifier().empty()) j["id"] = v.accessibilityIdentifier();
    if (auto* root = dynamic_cast<ControllerRootView*>(&v); root && root->controller())
        j["controller"] = typeName(typeid(*root->controller()));
    Rect f = v.convertRectTo(v.bounds(), nullptr);
    j["frame"] = {rounded(f.x()), rounded(f.y()), rounded(f.width()), rounded(f.height())};
    if (auto t = displayedText(v)) j["text"] = *t;
    if (auto i = displayedImageName(v)) j["image"] = *i;
    j["hidden"] = v.isHidden();
    j["alpha"] = rounded(v.alpha());
    j["userInteraction"] = v.isUserInteractionEnabled();
    bool visible = ancestorsVisible && !transparent(v);
    j["visible"] = visible && isVisibleOnScreen(v);
    nlohmann::json children = nlohmann::json::array();
    for (auto& s : v.subviews()) children.push_back(toJson(*s, visible));
    if (!children.empty()) j["children"] = std::move(children);
    return j;
}
}  // namespace

// nlohmann's dump writes the JSON on one line when indent is -1.
std::string viewTreeJson(View& root, int indent) { return toJson(root, true).dump(indent); }

}  // namespace platform
