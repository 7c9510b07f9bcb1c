// Parsing flow files: settings, every step form, and errors that name the line.
#include <gtest/gtest.h>

#include "platform/host/FlowScript.h"

using namespace platform;

namespace {

// Settings come before the --- line and steps after it.
TEST(FlowScript, ParsesSettingsAndSteps) {
    auto script = FlowScript::parse(R"(appId: gallery
device: tablet
locale: ar
---
- launch
- tapOn: "Press me"
- tapOn: {id: gallery.field}
- tapOn: {point: "50%,90%"}
- inputText: "héllo"
- eraseText
- eraseText: 2
- scroll
- scrollUntilVisible: {text: "Item 40", in: gallery.grid, timeout: 12}
- wait: 1.5
- waitUntilVisible: {id: done, timeout: 3}
- assertNotVisible: "Spinner"
- takeScreenshot: grid
- dumpViewTree: tree
)");
    EXPECT_EQ(script.appId, "gallery");
    EXPECT_EQ(script.device, "tablet");
    EXPECT_EQ(script.locale, "ar");
    // Fourteen entries, one per list item, whether or not the step takes a value.
    ASSERT_EQ(script.steps.size(), 14u);
    const auto& s = script.steps;
    // Index 1 is the second step: number counts steps from 1, line counts from the top of the file
    // including the settings and the --- line, and source is the step written back without its
    // quotes.
    EXPECT_EQ(s[1].kind, FlowStep::Kind::tapOn);
    EXPECT_EQ(s[1].selector.text, "Press me");
    EXPECT_EQ(s[1].number, 2);
    EXPECT_EQ(s[1].line, 6);
    EXPECT_EQ(s[1].source, "tapOn: Press me");
    EXPECT_EQ(s[2].selector.id, "gallery.field");
    EXPECT_EQ(s[3].selector.point, "50%,90%");
    EXPECT_EQ(s[4].text, "héllo");
    // A bare eraseText leaves the count empty; eraseText: 2 holds 2.
    EXPECT_FALSE(s[5].number_);
    EXPECT_EQ(s[6].number_, 2);
    // A bare scroll defaults to the direction down.
    EXPECT_EQ(s[7].text, "down");
    EXPECT_EQ(s[8].scrollViewId, "gallery.grid");
    EXPECT_EQ(s[8].timeout, 12);
    EXPECT_EQ(s[9].number_, 1.5);
    EXPECT_EQ(s[10].selector.id, "done");
    EXPECT_EQ(s[12].text, "grid");
}

TEST(FlowScript, ErrorsNameTheLine) {
    struct Case {
        const char* yaml;
        const char* message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"- launch\n- tapOnn: x\n", "line 2: unknown step \"tapOnn\""},
             {"- launch\n- tapOn\n", "line 2: tapOn needs a text, an id or a point"},
             {"- wait: soon\n", "line 1: wait must be a number"},
             {"- scroll: sideways\n", "line 1: scroll direction must be up or down"},
             {"- takeScreenshot: ../../etc/x\n", "line 1: takeScreenshot takes a plain file name"},
             {"- assertVisible: {index: 2}\n", "line 1: assertVisible needs text or id"},
             {"- assertClipboard\n", "line 1: assertClipboard needs a text"},
             {"launch: now\n", "line 1: the steps must be a list"},
             {"- tapOn: [\n", "line 2"},
         }) {
        try {
            FlowScript::parse(c.yaml);
            // ADD_FAILURE records the failure and the loop goes on, so one accepted input does not
            // hide the later cases.
            ADD_FAILURE() << "accepted: " << c.yaml;
        } catch (const FlowParseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace

namespace {

TEST(FlowScript, SetNetworkTakesOneOfTheThreeConditions) {
    auto script = FlowScript::parse("- setNetwork: offline\n- launch\n- setNetwork: cellular\n");
    ASSERT_EQ(script.steps.size(), 3u);
    EXPECT_EQ(script.steps[0].kind, FlowStep::Kind::setNetwork);
    EXPECT_EQ(script.steps[0].text, "offline");
    EXPECT_EQ(script.steps[2].text, "cellular");
    // An unknown condition, a missing value and a map value are each rejected with FlowParseError.
    for (const char* yaml : {"- setNetwork: airplane\n", "- setNetwork\n", "- setNetwork: {kind: wifi}\n"})
        EXPECT_THROW(FlowScript::parse(yaml), FlowParseError) << yaml;
}

}  // namespace
