#pragma once
// A UI flow: a YAML file of steps that drive an app the way a person would, in the manner of
// mobile UI-testing tools. An optional first document holds settings; the steps follow:
//
//   appId: gallery          # checked against the launched app's name, when given
//   device: phone           # phone | tablet (the launch step may override)
//   locale: en
//   ---
//   - launch                           # or  launch: {device: tablet, locale: ar}
//   - tapOn: "Press me"                # a visible text (exact, or a whole-text regex)
//   - tapOn: {id: "gallery.field"}     # an accessibility identifier
//   - tapOn: {point: "50%,90%"}        # a point: "x,y" in points, or percentages of the window
//   - tapOn: {text: "Row", index: 1}   # the second match
//   - inputText: "hello"
//   - eraseText: 3                     # characters before the caret (no number: all)
//   - pressKey: Enter                  # Enter, Backspace, Delete, Left, Right, Home, End
//   - scroll                           # down by most of a screen in the scroll view under the centre
//   - scroll: {direction: up, id: "list", distance: 300}
//   - scrollUntilVisible: {text: "Item 120", in: "list", timeout: 20}
//   - wait: 1.5                        # seconds
//   - waitUntilVisible: {text: "Done", timeout: 5}
//   - waitUntilNotVisible: {id: "spinner", timeout: 5}   # until nothing it names is visible
//   - assertVisible: "Hello"           # or {id: ...}
//   - assertNotVisible: {id: "sheet"}
//   - takeScreenshot: name             # <output>/name.png
//   - dumpViewTree: name               # <output>/name.json
//   - setNetwork: offline              # offline | wifi | cellular, for the whole process (may
//                                      # come before launch)
//   - assertClipboard: "10.0.0.1:7777" # the general pasteboard holds this text (exact, or a
//                                      # whole-text regex)
//
// Parsing only; FlowRunner runs the steps. Value types; any thread.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

struct FlowSelector {
    std::optional<std::string> text;
    std::optional<std::string> id;
    std::optional<std::string> point;  // "x,y" or "x%,y%"
    int index = 0;
    std::string describe() const;
};

struct FlowStep {
    enum class Kind {
        launch,
        tapOn,
        inputText,
        eraseText,
        pressKey,
        scroll,
        scrollUntilVisible,
        wait,
        waitUntilVisible,
        waitUntilNotVisible,
        assertVisible,
        assertNotVisible,
        takeScreenshot,
        dumpViewTree,
        setNetwork,
        assertClipboard
    };
    Kind kind = Kind::launch;
    int number = 0;         // 1-based position in the flow
    int line = 0;           // 1-based line in the file
    std::string source;     // the step as written, on one line
    FlowSelector selector;  // tapOn, scrollUntilVisible, waitUntil*, assert*, scroll (id)
    std::string
        text;  // inputText, pressKey, takeScreenshot, dumpViewTree, scroll direction, setNetwork, assertClipboard
    std::optional<double> number_;            // eraseText count, wait seconds, scroll distance
    std::optional<double> timeout;            // seconds
    std::optional<std::string> scrollViewId;  // scroll, scrollUntilVisible: the scroll view's id
    std::optional<std::string> device;
    std::optional<std::string> locale;
};

struct FlowScript {
    std::optional<std::string> appId;
    std::string device = "phone";
    std::string locale;
    std::vector<FlowStep> steps;

    // Throws FlowParseError with the line and what is wrong.
    static FlowScript parse(const std::string& yaml);
    static FlowScript load(const std::filesystem::path& path);
};

class FlowParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
