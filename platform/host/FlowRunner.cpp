/*
 * Runs a parsed flow script against a Host. run walks the steps, launches the app before the first
 * step that needs one, and hands each step to perform. The first exception ends the run with a
 * failed result, a message and, when possible, a screenshot. Steps find views by selector (text
 * and/or accessibility id, plus an index among the matches), turn them into window points and
 * drive the host with synthetic touches, keys and text. Most steps settle the host before looking
 * at views. Scrolls are drags, judged by whether the content offset changed. StepFailure carries
 * the messages shown to the user.
 */
#include "platform/host/FlowRunner.h"

#include <cmath>
#include <map>
#include <regex>
#include <stdexcept>

#include "platform/net/NetworkConditioner.h"
#include "platform/ui/kit/DevicePresets.h"
#include "platform/ui/kit/Pasteboard.h"
#include "platform/ui/kit/ScrollView.h"
#include "platform/ui/kit/TextField.h"
#include "platform/ui/kit/Utf16.h"
#include "platform/ui/kit/ViewTreeDump.h"

namespace platform {

namespace {

// A separate type for readable step errors; run catches every std::exception, so other errors fail
// the step too.
struct StepFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits UTF-8 into one string per code point by its lead byte. For example the bytes C3 A9 21
// give "é" and "!". A byte that cannot lead a sequence becomes a piece of its own, and a sequence
// cut short at the end is clamped to the bytes left.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        n = std::min(n, text.size() - i);
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Names are case sensitive; both "Enter" and "Return" give the enter key.
std::optional<EditingKey> keyNamed(const std::string& name) {
    static const std::map<std::string, EditingKey> keys{
        {"Enter", EditingKey::enter},
        {"Return", EditingKey::enter},
        {"Backspace", EditingKey::backspace},
        {"Delete", EditingKey::deleteForward},
        {"Left", EditingKey::left},
        {"Right", EditingKey::right},
        {"Home", EditingKey::home},
        {"End", EditingKey::end},
        {"Tab", EditingKey::tab},
        {"Escape", EditingKey::escape},
    };
    auto it = keys.find(name);
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

}  // namespace

FlowRunner::FlowRunner(Host& host, AppDefinition app, FlowOptions options)
    : host_(host), app_(std::move(app)), options_(std::move(options)) {}

// Steps call this to fail with a readable message when no app window exists yet.
Window& FlowRunner::window() {
    Window* w = host_.window();
    if (!w) throw StepFailure("the app has no window (launch it first)");
    return *w;
}

void FlowRunner::launch(const FlowScript& script, const FlowStep* step) {
    // The runner's options win over the step, and the step wins over the script, for both device
    // and locale.
    std::string deviceName = options_.device.value_or(step && step->device ? *step->device : script.device);
    std::string locale = options_.locale.value_or(step && step->locale ? *step->locale : script.locale);
    auto device = devicePreset(deviceName, locale);
    if (!device) throw StepFailure("unknown device \"" + deviceName + "\" (phone or tablet)");
    if (script.appId && *script.appId != app_.name)
        throw StepFailure("the flow is for app \"" + *script.appId + "\", not \"" + app_.name + "\"");
    host_.launch(app_, *device);
    if (!host_.window()) throw StepFailure("the app made no window");
}

// Text takes precedence: with both text and id, the text matches are filtered by id. With neither,
// nothing is found.
std::vector<View*> FlowRunner::find(const FlowSelector& selector) {
    Window& w = window();
    std::vector<View*> found;
    if (selector.text) {
        found = findVisibleViewsWithText(w, *selector.text);
        if (selector.id)
            found.erase(std::remove_if(found.begin(), found.end(),
                                       [&](View* v) { return v->accessibilityIdentifier() != *selector.id; }),
                        found.end());
    } else if (selector.id) {
        found = findVisibleViewsWithId(w, *selector.id);
    }
    return found;
}

View* FlowRunner::findOne(const FlowSelector& selector) {
    auto found = find(selector);
    // The index counts only visible matches; a negative or too-large index means "not found".
    if (selector.index < 0 || static_cast<std::size_t>(selector.index) >= found.size()) return nullptr;
    return found[static_cast<std::size_t>(selector.index)];
}

// Always throws. It is used when findOne found nothing, to tell "covered" apart from "absent". It
// looks at every match, visible or not, keeps those with a non-empty visible rect in the window,
// and applies the selector's index to that list.
void FlowRunner::throwCovered(const FlowSelector& selector) {
    // On screen but covered: name what covers it.
    std::vector<View*> onScreen;
    Window& w = window();
    auto all = selector.text ? findViewsWithText(w, *selector.text) : findViewsWithId(w, *selector.id);
    for (View* v : all)
        if (!visibleRectInWindow(*v).isEmpty() &&
            (!selector.text || !selector.id || v->accessibilityIdentifier() == *selector.id))
            onScreen.push_back(v);
    if (selector.index >= 0 && static_cast<std::size_t>(selector.index) < onScreen.size()) {
        auto covering = viewsCovering(*onScreen[static_cast<std::size_t>(selector.index)]);
        if (!covering.empty())
            throw StepFailure("the view with " + selector.describe() + " is covered by " +
                              describeView(*covering.front()));
    }
    throw StepFailure("no visible view with " + selector.describe());
}

// Each coordinate is either points or a percentage of the window; "50%, 25%" in a 390 × 844 window
// gives (195, 211).
Point FlowRunner::resolvePoint(const std::string& text) {
    auto comma = text.find(',');
    if (comma == std::string::npos) throw StepFailure("a point is \"x,y\" or \"x%,y%\", not \"" + text + "\"");
    Rect b = window().bounds();
    auto coordinate = [&](std::string part, double extent) {
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && part.back() == ' ') part.pop_back();
        bool percent = !part.empty() && part.back() == '%';
        if (percent) part.pop_back();
        try {
            std::size_t used = 0;
            double v = std::stod(part, &used);
            // stod must consume the whole part, so "12px" is rejected rather than read as 12.
            if (used != part.size()) throw std::invalid_argument(part);
            return percent ? v / 100 * extent : v;
        } catch (const std::exception&) {
            throw StepFailure("a point is \"x,y\" or \"x%,y%\", not \"" + text + "\"");
        }
    };
    Point p{coordinate(text.substr(0, comma), b.width()), coordinate(text.substr(comma + 1), b.height())};
    // Points outside the window bounds are refused.
    if (!b.contains(p)) throw StepFailure("point " + text + " is outside the window");
    return p;
}

void FlowRunner::tap(Point p) {
    // Called only so that a missing window fails with a readable message.
    window();
    host_.touch(Window::TouchPhase::began, p);
    // The finger stays down for 0.05 s of host time before it lifts.
    host_.runFor(0.05);
    host_.touch(Window::TouchPhase::ended, p);
    host_.settle();
}

ScrollView* FlowRunner::scrollViewFor(const std::optional<std::string>& id) {
    Window& w = window();
    if (id) {
        // With an id, the first visible match that is a ScrollView is taken, whether or not
        // scrolling is enabled.
        for (View* v : findVisibleViewsWithId(w, *id))
            if (auto* s = dynamic_cast<ScrollView*>(v)) return s;
        throw StepFailure("no visible scroll view with id \"" + *id + "\"");
    }
    Rect b = w.bounds();
    // Without an id, the search walks up from the view hit at the window's centre to the nearest
    // ScrollView with scrolling enabled.
    for (View* v = w.hitTest(b.center()); v; v = v->superview())
        if (auto* s = dynamic_cast<ScrollView*>(v); s && s->isScrollEnabled()) return s;
    throw StepFailure("no scroll view under the centre of the window");
}

Rect FlowRunner::clearRect(ScrollView& view) {
    auto pieces = unobscuredRectsInWindow(view);
    if (pieces.empty()) throw StepFailure("the scroll view is not visible");
    // The first unobscured piece is the area where drags start and that targets must fit into.
    return pieces.front();
}

bool FlowRunner::scroll(ScrollView& view, bool down, std::optional<double> distance) {
    Rect r = clearRect(view);
    // By default the drag covers 60% of the clear height, and never more than 70%. Example: a
    // clear height of 600 gives 360, starting 510 below its top when scrolling down.
    double d = distance.value_or(r.height() * 0.6);
    d = std::min(d, r.height() * 0.7);
    Point start{r.midX(), down ? r.minY() + r.height() * 0.85 : r.minY() + r.height() * 0.15};
    Point before = view.contentOffset();
    const double direction = down ? -1 : 1;  // the finger moves against the scrolling
    // A drag starts only past a few points; a shorter scroll goes further first and comes back.
    std::vector<Point> path;
    constexpr double kBeyondSlop = 16;
    // Example: for a distance of 10, the finger first moves 16 to get past the drag threshold,
    // then comes back through six steps to end 10 from the start.
    if (d < kBeyondSlop) path.push_back({start.x, start.y + direction * kBeyondSlop});
    constexpr int kMoves = 6;
    for (int i = 1; i <= kMoves; ++i) path.push_back({start.x, start.y + direction * d * i / kMoves});
    host_.touch(Window::TouchPhase::began, start);
    for (Point p : path) {
        // Each move waits a 60th of a second, so the drag has a steady pace.
        host_.runFor(1.0 / 60);
        host_.touch(Window::TouchPhase::moved, p);
    }
    host_.touch(Window::TouchPhase::ended, path.back());
    host_.settle();
    // True when the content moved; callers treat false as "at the end" or "stuck".
    return !(view.contentOffset() == before);
}

// The first view the selector names inside `scrollView`, seen or not.
View* FlowRunner::findIn(const FlowSelector& selector, ScrollView& scrollView) {
    std::vector<View*> found;
    // Keeps only views whose superview chain reaches scrollView.
    auto inside = [&](View* v) {
        for (View* a = v; a; a = a->superview())
            if (a == &scrollView) return true;
        return false;
    };
    auto all =
        selector.text ? findViewsWithText(scrollView, *selector.text) : findViewsWithId(scrollView, *selector.id);
    for (View* v : all)
        if (inside(v) && (!selector.text || !selector.id || v->accessibilityIdentifier() == *selector.id))
            found.push_back(v);
    if (selector.index < 0 || static_cast<std::size_t>(selector.index) >= found.size()) return nullptr;
    return found[static_cast<std::size_t>(selector.index)];
}

void FlowRunner::scrollUntilVisible(const FlowStep& step) {
    host_.settle();
    ScrollView* s = scrollViewFor(step.scrollViewId);
    // Any text other than "up" scrolls down.
    const bool down = step.text != "up";
    const double limit = step.timeout.value_or(30);
    double elapsed = 0;
    auto what = [&] { return "a view with " + step.selector.describe(); };
    // The loop stops after 500 attempts or once the time budget is used up. With the default 30 s
    // that allows 121 scrolls, since each one counts 0.25 s.
    for (int attempt = 0; attempt < 500 && elapsed <= limit; ++attempt) {
        View* target = findIn(step.selector, *s);
        if (!target) {
            // Outside the scroll view there is nothing to scroll for.
            if (View* v = findOne(step.selector); v && isWhollyVisibleOnScreen(*v)) return;
        } else if (isWhollyVisibleOnScreen(*target)) {
            return;
        }
        bool moved;
        if (target) {
            // It is there but not wholly in the clear: move it by as much as that takes.
            const Rect clear = clearRect(*s);
            const Rect t = target->convertRectTo(target->bounds(), nullptr);
            double delta;  // how far the content must move up
            if (t.height() > clear.height()) {
                // Taller than the clear part: as visible as it gets once it fills that part.
                if (t.minY() <= clear.minY() + 0.5 && t.maxY() >= clear.maxY() - 0.5 && isVisibleOnScreen(*target))
                    return;
                delta = t.minY() - clear.minY();
            } else {
                // A positive delta scrolls down. Example: a target at y 700–760 in a clear part at
                // 100–650 gives 110. A target above the clear top gives a negative delta, and one
                // already inside gives 0.
                delta = t.maxY() > clear.maxY() ? t.maxY() - clear.maxY() : std::min(0.0, t.minY() - clear.minY());
            }
            // A move under 0.01 counts as not moving at all, which leads to the failure below.
            moved = std::fabs(delta) > 0.01 && scroll(*s, delta > 0, std::fabs(delta));
            if (!moved) {
                auto covering = viewsCovering(*target);
                throw StepFailure(what() + " cannot be scrolled into the clear: " +
                                  (covering.empty() ? std::string("the scroll view's edge clips it")
                                                    : "it stays under " + describeView(*covering.front())));
            }
        } else {
            // The target has not been laid out inside yet, so the content is scrolled by a default
            // step in the requested direction.
            moved = scroll(*s, down, std::nullopt);
            if (!moved)
                throw StepFailure("no visible view with " + step.selector.describe() + " after scrolling to the end");
        }
        // Each scroll counts as a quarter second whatever the clock did meanwhile: virtual time
        // stands still while scrolling headless, and in a window a slow machine (or a sanitizer
        // build) must not run out of scrolls that a fast one would have had.
        elapsed += 0.25;
    }
    throw StepFailure("no visible view with " + step.selector.describe() + " within " +
                      std::to_string(static_cast<int>(limit)) + " s of scrolling");
}

FlowResult FlowRunner::run(const FlowScript& script) {
    FlowResult result;
    std::error_code ec;
    // Errors are ignored here; a failed screenshot write reports them later.
    std::filesystem::create_directories(options_.outputDirectory, ec);
    bool launched = false;
    for (const FlowStep& step : script.steps) {
        if (options_.progress) options_.progress("[" + std::to_string(step.number) + "] " + step.source);
        try {
            // Switching the network needs no app: a flow may start offline.
            const bool needsApp = step.kind != FlowStep::Kind::setNetwork;
            if (!launched && needsApp && step.kind != FlowStep::Kind::launch) launch(script, nullptr);
            launched = launched || needsApp;
            perform(script, step, result);
        } catch (const std::exception& e) {
            result.passed = false;
            result.failedStep = step.number;
            result.failureScreenshot =
                options_.outputDirectory / ("failure-step-" + std::to_string(step.number) + ".png");
            // A screenshot is attempted only when a window exists. When it cannot be written, the
            // path is cleared and left out of the message.
            bool shot = host_.window() && host_.writeScreenshot(result.failureScreenshot);
            if (!shot) result.failureScreenshot.clear();
            result.message = "Step " + std::to_string(step.number) + " (line " + std::to_string(step.line) + ", " +
                             step.source + ") failed: " + e.what();
            if (shot) result.message += "; screenshot " + result.failureScreenshot.string();
            return result;
        }
    }
    result.passed = true;
    return result;
}

void FlowRunner::perform(const FlowScript& script, const FlowStep& step, FlowResult& result) {
    using Kind = FlowStep::Kind;
    switch (step.kind) {
    case Kind::launch: launch(script, &step); return;
    case Kind::tapOn: {
        host_.settle();
        Point p;
        if (step.selector.point) {
            p = resolvePoint(*step.selector.point);
        } else {
            View* v = findOne(step.selector);
            // throwCovered never returns, so v is not null on the next line.
            if (!v) throwCovered(step.selector);
            // The middle of the largest part a person can see and touch.
            p = unobscuredRectsInWindow(*v).front().center();
        }
        tap(p);
        return;
    }
    case Kind::inputText: {
        if (!Responder::currentInput()) throw StepFailure("no text field has the keyboard focus (tap one first)");
        // Text is typed one code point at a time, with the host run once after each.
        for (const std::string& c : characters(step.text)) {
            host_.typeText(c);
            host_.runFor(0);
        }
        host_.settle();
        return;
    }
    case Kind::eraseText: {
        auto focused = Responder::current();
        if (!focused) throw StepFailure("no text field has the keyboard focus (tap one first)");
        // Backspaces are pressed in this order of preference: the step's number (negative counts
        // as 0), the focused text field's UTF-16 length, or 50.
        std::size_t count = 50;
        if (step.number_)
            count = static_cast<std::size_t>(std::max(0.0, *step.number_));
        else if (auto* f = dynamic_cast<TextField*>(focused.get()))
            count = utf16::length(f->text());
        for (std::size_t i = 0; i < count; ++i) host_.pressKey(EditingKey::backspace);
        host_.settle();
        return;
    }
    case Kind::pressKey: {
        auto key = keyNamed(step.text);
        if (!key) throw StepFailure("unknown key \"" + step.text + "\"");
        host_.pressKey(*key);
        host_.settle();
        return;
    }
    case Kind::scroll: {
        host_.settle();
        ScrollView* s = scrollViewFor(step.scrollViewId);
        // Uses the step's distance if it gives one. A scroll that moves nothing is not an error
        // here.
        scroll(*s, step.text != "up", step.number_);
        return;
    }
    case Kind::scrollUntilVisible: scrollUntilVisible(step); return;
    case Kind::wait:
        host_.runFor(std::max(0.0, step.number_.value_or(0)));
        host_.settle();
        return;
    case Kind::waitUntilVisible:
    case Kind::waitUntilNotVisible: {
        const bool visible = step.kind == Kind::waitUntilVisible;
        const double limit = step.timeout.value_or(5);
        double waited = 0;
        host_.settle();
        // Polls every 0.1 s of host time until the view appears or disappears as required, or
        // until the limit (5 s by default) is reached.
        while ((findOne(step.selector) != nullptr) != visible) {
            if (waited >= limit) {
                // Cuts the number to one decimal: 2.0 prints as "2.000000" and becomes "2.0 s".
                const std::string seconds = std::to_string(limit).substr(0, std::to_string(limit).find('.') + 2) + " s";
                throw StepFailure(visible ? "no visible view with " + step.selector.describe() + " after " + seconds
                                          : "a view with " + step.selector.describe() + " is still visible after " +
                                                seconds);
            }
            host_.runFor(0.1);
            waited += 0.1;
        }
        return;
    }
    case Kind::assertVisible:
        host_.settle();
        if (!findOne(step.selector)) throw StepFailure("no visible view with " + step.selector.describe());
        return;
    case Kind::assertNotVisible:
        host_.settle();
        if (View* v = findOne(step.selector)) {
            Rect r = visibleRectInWindow(*v);
            // The reported position is truncated to whole points.
            throw StepFailure("a " + viewTypeName(*v) + " with " + step.selector.describe() + " is visible at " +
                              std::to_string(static_cast<int>(r.x())) + "," + std::to_string(static_cast<int>(r.y())));
        }
        return;
    case Kind::takeScreenshot: {
        host_.settle();
        auto path = options_.outputDirectory / (step.text + ".png");
        if (!host_.writeScreenshot(path)) throw StepFailure("could not write " + path.string());
        result.screenshots.push_back(path);
        return;
    }
    case Kind::setNetwork:
        // An unknown name leaves value() empty, and the exception it throws fails the step.
        NetworkConditioner::setCondition(NetworkConditioner::conditionNamed(step.text).value());
        // Settling needs a running app, so it is skipped before launch.
        if (host_.window()) host_.settle();
        return;
    case Kind::assertClipboard: {
        host_.settle();
        const std::optional<std::string> held = Pasteboard::general().string();
        if (!held) throw StepFailure("the pasteboard holds no text (expected \"" + step.text + "\")");
        bool matches = *held == step.text;
        try {
            // Passes on an exact match or a whole-string regex match. Text that is not a valid
            // regex can only match exactly.
            matches = matches || std::regex_match(*held, std::regex(step.text));
        } catch (const std::regex_error&) {}
        if (!matches) throw StepFailure("the pasteboard holds \"" + *held + "\", not \"" + step.text + "\"");
        return;
    }
    case Kind::dumpViewTree: {
        host_.settle();
        auto path = options_.outputDirectory / (step.text + ".json");
        if (!host_.writeViewTree(path)) throw StepFailure("could not write " + path.string());
        result.viewTrees.push_back(path);
        return;
    }
    }
}

}  // namespace platform
