/*
 * Turns the text of a flow into a FlowScript. parse loads the YAML documents and reads an optional
 * settings document. It then hands each list entry to parseStep, which looks the step's name up in
 * the kinds table and reads that kind's argument into the FlowStep fields that all kinds share.
 * Every malformed input ends in a FlowParseError whose message starts with the 1-based line of the
 * offending node, built by fail. Selectors are read by one helper for every step that names a
 * view, and points are allowed only for tapOn.
 */
#include "platform/host/FlowScript.h"

#include <yaml-cpp/yaml.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/net/NetworkConditioner.h"

namespace platform {

namespace {

// Built once on first use and shared; the keys are the step names exactly as a flow writes them,
// so lookup is case-sensitive and "TapOn" is an unknown step.
const std::map<std::string, FlowStep::Kind>& kinds() {
    static const std::map<std::string, FlowStep::Kind> map{
        {"launch", FlowStep::Kind::launch},
        {"tapOn", FlowStep::Kind::tapOn},
        {"inputText", FlowStep::Kind::inputText},
        {"eraseText", FlowStep::Kind::eraseText},
        {"pressKey", FlowStep::Kind::pressKey},
        {"scroll", FlowStep::Kind::scroll},
        {"scrollUntilVisible", FlowStep::Kind::scrollUntilVisible},
        {"wait", FlowStep::Kind::wait},
        {"waitUntilVisible", FlowStep::Kind::waitUntilVisible},
        {"waitUntilNotVisible", FlowStep::Kind::waitUntilNotVisible},
        {"assertVisible", FlowStep::Kind::assertVisible},
        {"assertNotVisible", FlowStep::Kind::assertNotVisible},
        {"takeScreenshot", FlowStep::Kind::takeScreenshot},
        {"dumpViewTree", FlowStep::Kind::dumpViewTree},
        {"setNetwork", FlowStep::Kind::setNetwork},
        {"assertClipboard", FlowStep::Kind::assertClipboard},
    };
    return map;
}

// yaml-cpp marks count lines from 0, hence the + 1; the resulting text is the whole message of the
// FlowParseError.
[[noreturn]] void fail(const YAML::Node& node, const std::string& what) {
    std::ostringstream s;
    s << "line " << (node.Mark().line + 1) << ": " << what;
    throw FlowParseError(s.str());
}

// Renders a step back in YAML flow style for messages, so a multi-line map step reads on one line;
// a bare name such as launch comes out unchanged.
std::string oneLine(const YAML::Node& node) {
    YAML::Emitter out;
    out.SetMapFormat(YAML::Flow);
    out.SetSeqFormat(YAML::Flow);
    out << node;
    std::string text = out.c_str();
    // "{tapOn: Save}" reads better as "tapOn: Save".
    if (node.IsMap() && text.size() >= 2 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    return text;
}

std::string scalar(const YAML::Node& node, const std::string& what) {
    // Rejects maps and lists; a number written as 3 is still a scalar and comes back as the text
    // "3".
    if (!node.IsScalar()) fail(node, what + " must be a text");
    return node.as<std::string>();
}

double number(const YAML::Node& node, const std::string& what) {
    // as<double> throws on a scalar that is not numeric, such as "soon"; the catch turns that,
    // like a map or a list, into a FlowParseError naming the field.
    try {
        if (node.IsScalar()) return node.as<double>();
    } catch (const YAML::Exception&) {}
    fail(node, what + " must be a number");
}

// A selector written as a bare text or as a map of text / id / point / index.
FlowSelector selector(const YAML::Node& node, const std::string& step, bool allowPoint) {
    // A bare scalar is always taken as text, so an id or a point needs the map form; index then
    // stays 0, the first match.
    FlowSelector s;
    if (node.IsScalar()) {
        s.text = node.as<std::string>();
        return s;
    }
    if (!node.IsMap()) fail(node, step + " needs a text or a map with text or id");
    // Keys other than text, id, point and index are ignored here, which lets scrollUntilVisible
    // and the wait steps keep timeout, direction and in in the same map.
    if (node["text"]) s.text = scalar(node["text"], "text");
    if (node["id"]) s.id = scalar(node["id"], "id");
    if (node["point"]) {
        if (!allowPoint) fail(node, step + " does not take a point");
        s.point = scalar(node["point"], "point");
    }
    // The cast truncates, so index 1.7 becomes 1, the second match.
    if (node["index"]) s.index = static_cast<int>(number(node["index"], "index"));
    // An index alone names nothing, so {index: 2} fails here.
    if (!s.text && !s.id && !s.point)
        fail(node, step + " needs text" + std::string(allowPoint ? ", id or point" : " or id"));
    return s;
}

// Number, line and one-line source are recorded before anything can fail; a parameter named number
// would hide the number helper used in the cases below.
FlowStep parseStep(const YAML::Node& node, int number_) {
    FlowStep step;
    step.number = number_;
    step.line = node.Mark().line + 1;
    step.source = oneLine(node);
    std::string name;
    YAML::Node arg;
    if (node.IsScalar()) {
        name = node.as<std::string>();
    } else if (node.IsMap() && node.size() == 1) {
        auto it = node.begin();
        name = it->first.as<std::string>();
        arg = it->second;
    } else {
        fail(node, "a step is a name, or a map of one name to its argument");
    }
    auto k = kinds().find(name);
    if (k == kinds().end()) fail(node, "unknown step \"" + name + "\"");
    step.kind = k->second;
    // False both for a bare name and for a key with no value, as in "- eraseText:", so such steps
    // take their defaults.
    bool hasArg = arg && !arg.IsNull();
    // Used by kinds whose argument is required; the message names the step and what it needs.
    auto need = [&](const char* what) {
        if (!hasArg) fail(node, name + " needs " + what);
    };
    switch (step.kind) {
    case FlowStep::Kind::launch:
        if (hasArg) {
            if (!arg.IsMap()) fail(arg, "launch takes a map of device and locale");
            if (arg["device"]) step.device = scalar(arg["device"], "device");
            if (arg["locale"]) step.locale = scalar(arg["locale"], "locale");
        }
        break;
    case FlowStep::Kind::tapOn:
        need("a text, an id or a point");
        step.selector = selector(arg, name, true);
        break;
    case FlowStep::Kind::inputText:
        need("a text");
        step.text = scalar(arg, "inputText");
        break;
    case FlowStep::Kind::eraseText:
        if (hasArg) step.number_ = number(arg, "eraseText");
        break;
    case FlowStep::Kind::pressKey:
        need("a key name");
        step.text = scalar(arg, "pressKey");
        break;
    case FlowStep::Kind::scroll:
        // Set first so a bare scroll, or a map without direction, scrolls down; the check after
        // the branches rejects any other direction, e.g. scroll: left.
        step.text = "down";
        if (hasArg) {
            if (arg.IsScalar()) {
                step.text = arg.as<std::string>();
            } else if (arg.IsMap()) {
                if (arg["direction"]) step.text = scalar(arg["direction"], "direction");
                if (arg["id"]) step.scrollViewId = scalar(arg["id"], "id");
                if (arg["distance"]) step.number_ = number(arg["distance"], "distance");
            } else {
                fail(arg, "scroll takes a direction or a map");
            }
        }
        if (step.text != "down" && step.text != "up") fail(node, "scroll direction must be up or down");
        break;
    case FlowStep::Kind::scrollUntilVisible:
        need("a text or an id");
        step.selector = selector(arg, name, false);
        // A scalar argument was already taken as the text selector; only the map form can add
        // timeout, direction or the scroll view.
        if (arg.IsMap()) {
            if (arg["timeout"]) step.timeout = number(arg["timeout"], "timeout");
            if (arg["direction"]) step.text = scalar(arg["direction"], "direction");
            if (arg["in"]) step.scrollViewId = scalar(arg["in"], "in");
        }
        // Direction defaults to down; a value given under direction is kept as written.
        if (step.text.empty()) step.text = "down";
        break;
    case FlowStep::Kind::wait:
        need("a number of seconds");
        step.number_ = number(arg, "wait");
        break;
    case FlowStep::Kind::waitUntilVisible:
    case FlowStep::Kind::waitUntilNotVisible:
        need("a text or an id");
        step.selector = selector(arg, name, false);
        if (arg.IsMap() && arg["timeout"]) step.timeout = number(arg["timeout"], "timeout");
        break;
    case FlowStep::Kind::assertVisible:
    case FlowStep::Kind::assertNotVisible:
        need("a text or an id");
        step.selector = selector(arg, name, false);
        break;
    case FlowStep::Kind::takeScreenshot:
    case FlowStep::Kind::dumpViewTree:
        need("a name");
        step.text = scalar(arg, name);
        // Rejects any name containing / or .., and the empty name, so the value is used only as a
        // plain file name: "a/b", "..x" and "" all fail.
        if (step.text.find('/') != std::string::npos || step.text.find("..") != std::string::npos || step.text.empty())
            fail(arg, name + " takes a plain file name");
        break;
    case FlowStep::Kind::setNetwork:
        need("offline, wifi or cellular");
        step.text = scalar(arg, name);
        // The name is checked against NetworkConditioner here, so a misspelt condition fails at
        // parse time, before any step runs.
        if (!NetworkConditioner::conditionNamed(step.text)) fail(arg, "setNetwork takes offline, wifi or cellular");
        break;
    case FlowStep::Kind::assertClipboard:
        need("a text");
        step.text = scalar(arg, name);
        break;
    }
    return step;
}

}  // namespace

// A point selector is described by the point alone. Otherwise text leads over id, id is added when
// both are given, and index is shown 1-based: text Row with index 1 gives text "Row" (match 2).
std::string FlowSelector::describe() const {
    if (point) return "point " + *point;
    std::string s = text ? "text \"" + *text + "\"" : "id \"" + id.value_or("") + "\"";
    if (text && id) s += " and id \"" + *id + "\"";
    if (index > 0) s += " (match " + std::to_string(index + 1) + ")";
    return s;
}

FlowScript FlowScript::parse(const std::string& yaml) {
    std::vector<YAML::Node> docs;
    try {
        // LoadAll splits the input at ---; a syntax error becomes a FlowParseError with the
        // 1-based line of its mark.
        docs = YAML::LoadAll(yaml);
    } catch (const YAML::Exception& e) {
        throw FlowParseError("line " + std::to_string(e.mark.line + 1) + ": " + e.msg);
    }
    FlowScript script;
    YAML::Node steps;
    // Two documents mean settings then steps, and one means steps alone; none (an empty file) or
    // three or more are rejected.
    if (docs.size() == 2) {
        const YAML::Node& header = docs[0];
        if (!header.IsMap()) fail(header, "the first document holds settings (appId, device, locale)");
        // Absent settings keep FlowScript's defaults, such as device phone.
        if (header["appId"]) script.appId = scalar(header["appId"], "appId");
        if (header["device"]) script.device = scalar(header["device"], "device");
        if (header["locale"]) script.locale = scalar(header["locale"], "locale");
        steps = docs[1];
    } else if (docs.size() == 1) {
        steps = docs[0];
    } else {
        throw FlowParseError("a flow is a list of steps, optionally after a settings document");
    }
    if (!steps.IsSequence()) fail(steps, "the steps must be a list");
    int n = 0;
    // Steps are numbered from 1 in file order, the number a failure reports.
    for (const auto& node : steps) script.steps.push_back(parseStep(node, ++n));
    return script;
}

FlowScript FlowScript::load(const std::filesystem::path& path) {
    // Only an unreadable file is reported with its path; parse errors carry just the line.
    std::ifstream in(path);
    if (!in) throw FlowParseError("cannot read " + path.string());
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parse(buffer.str());
}

}  // namespace platform
