// The UI flow of each catalog piece, run headless by the gallery program on the phone and the
// tablet (and the popover's right to left), with what the flows' view trees show of sizes,
// places and images that a flow step cannot see.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/TemporaryFolder.h"

namespace {

using nlohmann::json;

// The gallery program is found in the build tree and the flow files in the source tree. Both
// VELMORA_BINARY_DIR and VELMORA_SOURCE_DIR must be defined when this file is compiled.
const std::string kGallery = std::string(VELMORA_BINARY_DIR) + "/tools/gallery/velmora-gallery";
const std::string kFlows = std::string(VELMORA_SOURCE_DIR) + "/tools/gallery/flows/";

// The flow name picks the file pieces-<flow>.yaml and device is passed to --device. An empty
// locale leaves out --locale. PrintTo lets gtest show a case as, for example, "popover on tablet
// ar".
struct FlowRun {
    std::string flow, device, locale;
    friend void PrintTo(const FlowRun& r, std::ostream* os) { *os << r.flow << " on " << r.device << " " << r.locale; }
};

class PiecesFlow : public ::testing::TestWithParam<FlowRun> {
protected:
    // The program's stdout and stderr go to run.log in the temporary folder. The log is read back
    // so that a failed run shows the program's own output. Because this is an ASSERT inside a
    // helper, it only returns from runFlow, and the caller has to check HasFatalFailure.
    void runFlow() {
        const FlowRun& r = GetParam();
        // Arguments are our own fixed names (no outside input reaches the shell).
        std::string cmd = "'" + kGallery + "' --flow '" + kFlows + "pieces-" + r.flow + ".yaml' --headless --device " +
                          r.device + (r.locale.empty() ? "" : " --locale " + r.locale) + " --out '" + out.string() +
                          "' > '" + (folder_ / "run.log").string() + "' 2>&1";
        // std::system returns a wait status. WIFEXITED and WEXITSTATUS decode it, so a run killed
        // by a signal fails just as a non-zero exit code does.
        int status = std::system(cmd.c_str());
        std::ifstream in(folder_ / "run.log");
        std::string log((std::istreambuf_iterator<char>(in)), {});
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    }
    // The tree comes from out/<name>.json as written by the flow. Because allow_exceptions is
    // false, a missing or malformed file gives a discarded value here instead of throwing.
    json tree(const std::string& name) {
        std::ifstream in(out / (name + ".json"));
        return json::parse(in, nullptr, false);
    }
    // Views of a type (or with an id), depth first.
    static void find(const json& node, const std::string& key, const std::string& value, std::vector<json>& found) {
        // A node without the key counts as "" and so never matches a non-empty value. The node is
        // checked before its children, so matches come out in depth-first pre-order.
        if (node.value(key, "") == value) found.push_back(node);
        if (node.contains("children"))
            for (const auto& child : node["children"]) find(child, key, value, found);
    }
    // Exactly one match is required, and the key and value are reported otherwise. With no match
    // it returns an empty object, so indexing such as ["frame"][2] gives null values and the
    // expectations fail instead of the test crashing.
    static json one(const json& root, const std::string& key, const std::string& value) {
        std::vector<json> found;
        find(root, key, value, found);
        EXPECT_EQ(found.size(), 1u) << key << " " << value;
        return found.empty() ? json::object() : found.front();
    }
    // Only the "tablet" device counts as pad. Each expected number below picks its phone or tablet
    // value through this.
    bool pad() const { return GetParam().device == "tablet"; }
    testsupport::TemporaryFolder folder_{"pieces-flow"};
    // out is declared after folder_, so folder_ is already constructed when this path is derived
    // from it.
    const std::filesystem::path out = folder_ / "out";  // the program's --out; its log lies beside it
};

TEST_P(PiecesFlow, Passes) {
    runFlow();
    // If runFlow's assertion failed there are no trees to read, so the test stops here.
    if (HasFatalFailure()) return;
    const FlowRun& r = GetParam();
    // Each flow checks its own saved trees. A flow name not listed here only has to exit cleanly.
    if (r.flow == "search") {
        // Seven results: five rows' worth of height; one result: one row.
        json seven = one(tree("search-seven"), "type", "FilteredSearchableDropingDownInterface");
        EXPECT_EQ(seven["frame"][2], pad() ? 560 : 283);
        EXPECT_EQ(seven["frame"][3], pad() ? 270 : 240);
        EXPECT_EQ(one(tree("search-one"), "type", "FilteredSearchableDropingDownInterface")["frame"][3],
                  pad() ? 54 : 48);
    } else if (r.flow == "popover") {
        json open = tree("popover-open");
        json grid = one(open, "id", "pieces.grid")["frame"];
        json popover = one(open, "type", "PopoverCollectionViewFor3Keys")["frame"];
        double width = pad() ? 328 : 174, inset = pad() ? 48 : 16;
        // In the "ar" run the popover sits inset from the grid's left edge. Otherwise its right
        // edge is inset from the grid's right edge. For example, a phone grid at x 0 that is 390
        // wide gives 0 + 390 - 174 - 16 = 200.
        double x = r.locale == "ar" ? grid[0].get<double>() + inset
                                    : grid[0].get<double>() + grid[2].get<double>() - width - inset;
        // The whole frame is compared as one array. It is 16 (phone) or 32 (tablet) below the
        // grid's top and 124 or 190 tall.
        EXPECT_EQ(popover, json::array({x, grid[1].get<double>() + (pad() ? 32 : 16), width, pad() ? 190 : 124}));
        std::string filter = pad() ? "filter-ipad" : "filter-phone";
        EXPECT_EQ(one(open, "id", "catalog.filterButton")["image"], filter + "-selected");
        EXPECT_EQ(one(tree("popover-closed"), "id", "catalog.filterButton")["image"], filter);
        EXPECT_EQ(one(tree("popover-search"), "id", "catalog.filterButton")["image"], filter + "-selected");
    } else if (r.flow == "button") {
        std::vector<std::string> texts;
        // Three successive snapshots are read in order. Each one gives the download button's Label
        // texts joined together, so the expected vector fixes the order in which the dots appear.
        for (const char* name : {"dots-a", "dots-b", "dots-c"}) {
            json button = one(tree(name), "id", "detail.downloadButton");
            std::vector<json> labels;
            find(button, "type", "Label", labels);
            std::string text;  // the state label's (the button's own title is empty)
            for (const auto& label : labels) text += label.value("text", "");
            texts.push_back(text);
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"DOWNLOADING...", "DOWNLOADING.", "DOWNLOADING.."}));
    } else if (r.flow == "cell") {
        std::vector<json> cells;
        find(tree("cell"), "type", "ReusableCollectionCellForBasicMainStructes", cells);
        // At least one cell of that type must exist. The heart with this id must be unique and
        // show the idiom's liked image.
        EXPECT_FALSE(cells.empty());
        json heart = one(tree("cell"), "id", "heart.mountain-pass-track");
        EXPECT_EQ(heart["image"], pad() ? "like-btn-true-ipad" : "like-btn-true");
    }
}

// There are ten runs: every flow on both devices, plus the popover flow again with the "ar"
// locale. Any non-empty locale only appends "_rtl" to the name, for example popover_tablet_rtl,
// and generated names have to stay unique.
INSTANTIATE_TEST_SUITE_P(EachPieceOnEachDevice, PiecesFlow,
                         ::testing::Values(FlowRun{"cell", "phone", ""}, FlowRun{"cell", "tablet", ""},
                                           FlowRun{"search", "phone", ""}, FlowRun{"search", "tablet", ""},
                                           FlowRun{"popover", "phone", ""}, FlowRun{"popover", "tablet", ""},
                                           FlowRun{"popover", "phone", "ar"}, FlowRun{"popover", "tablet", "ar"},
                                           FlowRun{"button", "phone", ""}, FlowRun{"button", "tablet", ""}),
                         [](const auto& info) {
                             return info.param.flow + "_" + info.param.device +
                                    (info.param.locale.empty() ? "" : "_rtl");
                         });

}  // namespace
