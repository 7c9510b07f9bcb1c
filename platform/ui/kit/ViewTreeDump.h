#pragma once
// Looking at what is on screen: the text a view shows, the image it shows, whether it can be
// seen and where, views found by text or accessibility identifier, and the view tree as JSON
// (the view debugger's format, below). Used by UI flows, the window host's debug key and tests.
//
// JSON of a view: {"type", "id" (accessibility identifier, when set), "controller" (the class of
// the view controller whose root view it is, if any), "frame" [x, y, w, h] in
// window points, "text" and "image" (when it shows some), "hidden", "alpha",
// "userInteraction", "visible" (some of it seen and touchable, as isVisibleOnScreen), "children": [...]}.
// Main thread only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

// The class name of the view ("Button", "CollectionViewCell", an app's own class name).
std::string viewTypeName(const View& view);
// What the view itself shows as text: a label's, button's current title, text field's text
// (its placeholder when empty), text view's text; else its accessibility label; else nothing.
std::optional<std::string> displayedText(const View& view);
// The name of the image the view shows (image views, buttons), if named.
std::optional<std::string> displayedImageName(const View& view);

// The part of the view's bounds that can be seen in the window (window points): clipped by
// clipping ancestors and the window; empty when it, or an ancestor, is hidden or transparent.
Rect visibleRectInWindow(const View& view);

// What a person sees of the view: its visible rect less what views that would take a touch
// there cover. Those are the views above it in hit-testing order that receive touches (shown,
// interactive, inside every ancestor's bounds), other than its own subviews and the other
// views of the cell or control it belongs to (a touch there still reaches that cell or
// control). Disjoint rectangles in window points, largest first; none when nothing shows.
std::vector<Rect> unobscuredRectsInWindow(const View& view);
// The views that cover some of the view's visible rect in that sense, topmost first.
std::vector<View*> viewsCovering(const View& view);
// Some of the view can be seen and touched.
bool isVisibleOnScreen(const View& view);
// All of the view's bounds can be seen and touched.
bool isWhollyVisibleOnScreen(const View& view);
// "TabBar \"tabBar\"": the view's class with its identifier, else its text, for messages.
std::string describeView(const View& view);

// Visible views under `root` whose displayed text equals `text` (or, when `text` is a valid
// regular expression, matches it whole), topmost first.
std::vector<View*> findVisibleViewsWithText(View& root, std::string_view text);
std::vector<View*> findVisibleViewsWithId(View& root, std::string_view identifier);
// The same among every view that is not hidden, seen or not (scrolled away, covered).
std::vector<View*> findViewsWithText(View& root, std::string_view text);
std::vector<View*> findViewsWithId(View& root, std::string_view identifier);

// The view tree as JSON text (indented with `indent` spaces; -1 for one line).
std::string viewTreeJson(View& root, int indent = 2);

}  // namespace platform
