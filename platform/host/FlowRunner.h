#pragma once
// FlowRunner: runs a FlowScript against an app in a host (window or headless). Each step acts
// like a person (taps become touches, text is typed a character at a time through the first
// responder, scrolls are drags), then lets the app settle (pending work, layout, animations).
// Waits use the host's clock: virtual headless, real in a window.
//
// Views are found as a person sees them: a view counts as visible only where no other view
// that would take the touch covers it (a bar, a sheet), so a tap lands on what it names, a tap
// on a covered view fails naming what covers it, and scrollUntilVisible scrolls until its
// target lies wholly in the part of the scroll view that nothing covers.
//
// A failing step stops the flow; the result names the step (number, line and text as written)
// and why, and a screenshot of the moment is written next to the flow's other output.
// Main thread only.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/FlowScript.h"
#include "platform/host/Host.h"

namespace platform {

struct FlowResult {
    bool passed = false;
    int failedStep = 0;  // 1-based; 0 when it passed
    std::string message;
    std::filesystem::path failureScreenshot;
    std::vector<std::filesystem::path> screenshots;
    std::vector<std::filesystem::path> viewTrees;
};

struct FlowOptions {
    std::filesystem::path outputDirectory = "flow-output";
    // Overrides the flow's device and locale (command-line options).
    std::optional<std::string> device;
    std::optional<std::string> locale;
    // Told about each step as it starts ("[3] tapOn: Save").
    std::function<void(const std::string&)> progress;
};

class FlowRunner {
public:
    FlowRunner(Host& host, AppDefinition app, FlowOptions options = {});
    FlowResult run(const FlowScript& script);

private:
    void perform(const FlowScript& script, const FlowStep& step, FlowResult& result);
    void launch(const FlowScript& script, const FlowStep* step);
    Window& window();
    std::vector<View*> find(const FlowSelector& selector);
    View* findOne(const FlowSelector& selector);
    Point resolvePoint(const std::string& text);
    void tap(Point p);
    [[noreturn]] void throwCovered(const FlowSelector& selector);
    class ScrollView* scrollViewFor(const std::optional<std::string>& id);
    // The part of the scroll view no bar or other view covers (window points).
    Rect clearRect(ScrollView& view);
    // A drag inside that part, by `distance` points (default: most of it); false when it did not move.
    bool scroll(ScrollView& view, bool down, std::optional<double> distance);
    View* findIn(const FlowSelector& selector, ScrollView& scrollView);
    void scrollUntilVisible(const FlowStep& step);

    Host& host_;
    AppDefinition app_;
    FlowOptions options_;
};

}  // namespace platform
