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
#include "platform/ui/kit/TextField.h"
#include "platform/ui/kit/TextView.h"
#include "platform/ui/kit/ViewController.h"

namespace platform {

namespace {
std::string typeName(const std::type_info& type) {
    const char* mangled = type.name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}
}  // namespace

std::string viewTypeName(const View& view) { return typeName(view.viewType()); }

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

std::optional<std::string> displayedImageName(const View& view) {
    ImagePtr image;
    if (auto* iv = dynamic_cast<const ImageView*>(&view)) image = iv->image();
    else if (auto* b = dynamic_cast<const Button*>(&view)) image = b->currentImage() ? b->currentImage() : b->currentBackgroundImage();
    if (image && !image->name().empty()) return image->name();
    return std::nullopt;
}

namespace {
bool transparent(const View& v) { return v.isHidden() || v.alpha() < 0.01; }
}  // namespace

Rect visibleRectInWindow(const View& view) {
    for (const View* v = &view; v; v = v->superview())
        if (transparent(*v)) return {};
    Rect r = view.convertRectTo(view.bounds(), nullptr);
    for (const View* a = view.superview(); a; a = a->superview())
        if (a->clipsToBounds() || !a->superview()) r = r.intersection(a->convertRectTo(a->bounds(), nullptr));
    return r;
}

bool isVisibleOnScreen(const View& view) { return !visibleRectInWindow(view).isEmpty(); }

namespace {
void collect(View& v, const std::function<bool(View&)>& match, std::vector<View*>& out) {
    if (transparent(v)) return;
    // Later subviews are on top: visit them first.
    for (auto it = v.subviews().rbegin(); it != v.subviews().rend(); ++it) collect(**it, match, out);
    if (match(v) && isVisibleOnScreen(v)) out.push_back(&v);
}
}  // namespace

std::vector<View*> findVisibleViewsWithText(View& root, std::string_view text) {
    std::optional<std::regex> pattern;
    try {
        pattern.emplace(std::string(text));
    } catch (const std::regex_error&) {
    }
    std::vector<View*> out;
    collect(root, [&](View& v) {
        auto t = displayedText(v);
        if (!t) return false;
        if (*t == text) return true;
        return pattern && std::regex_match(*t, *pattern);
    }, out);
    // A control's own label repeats the control's text: keep the control.
    out.erase(std::remove_if(out.begin(), out.end(), [&](View* v) {
        for (View* a = v->superview(); a; a = a->superview())
            if (std::find(out.begin(), out.end(), a) != out.end() && displayedText(*a) == displayedText(*v)) return true;
        return false;
    }), out.end());
    // Exact matches first.
    std::stable_partition(out.begin(), out.end(), [&](View* v) { return displayedText(*v) == text; });
    return out;
}

std::vector<View*> findVisibleViewsWithId(View& root, std::string_view identifier) {
    std::vector<View*> out;
    collect(root, [&](View& v) { return v.accessibilityIdentifier() == identifier; }, out);
    return out;
}

namespace {
double rounded(double v) { return std::round(v * 100) / 100; }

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

std::string viewTreeJson(View& root, int indent) { return toJson(root, true).dump(indent); }

}  // namespace platform
