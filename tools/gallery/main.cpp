// velmora-gallery --out DIR [--page NAME]
// Writes DIR/phone/<page>.png and DIR/tablet/<page>.png for every page, and DIR/assets.png.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "tools/gallery/GalleryPages.h"
#include "tools/gallery/KitGallery.h"

using namespace platform;

namespace {

// Returns the keys of the "images" object in the resource directory's assets manifest, in the key
// order nlohmann::json keeps for objects. Parsing runs without exceptions, so a missing or
// unparsable file gives a discarded value. That case, like a manifest without "images", returns an
// empty list.
std::vector<std::string> assetNames() {
    std::ifstream in(resourceDirectory() / "assets" / "manifest.json");
    auto json = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> names;
    if (json.is_discarded() || !json.contains("images")) return names;
    for (auto it = json["images"].begin(); it != json["images"].end(); ++it) names.push_back(it.key());
    return names;
}

// Lays out, advances the main run loop by 0.05 s, then lays out again so anything the clock moved
// is placed. It then renders over black at the root's scale and prints "wrote" or "FAILED" with
// the path.
bool write(RootView& root, const std::filesystem::path& path) {
    root.layoutIfNeeded();
    // Animations and spinners settle on the virtual clock before the picture is taken.
    RunLoop::main().advance(seconds(0.05));
    root.layoutIfNeeded();
    Renderer renderer(root.scale());
    bool ok = renderer.render(root, Color::black()).writePng(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

}  // namespace

// Without --out, files go under ./gallery. An unknown argument, or a flag with no value after it,
// prints usage and exits with 2.
int main(int argc, char** argv) {
    // The interactive gallery (windows, headless runs and UI flows): see KitGallery.h.
    if (gallery::wantsKitApp(argc, argv)) return gallery::runKitApp(argc, argv);
    std::filesystem::path out = "gallery";
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else if (!std::strcmp(argv[i], "--page") && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: velmora-gallery [--out DIR] [--page NAME]\n");
            return 2;
        }
    }
    // Switched once, before any page is built, so every write advances the same virtual clock.
    RunLoop::main().useVirtualClock();
    bool ok = true;
    // Every page is drawn twice, first as phone and then as tablet, into a folder named after the
    // device. Once any write fails, ok stays false and main returns 1.
    for (const Device& device : {Device::phone(), Device::tablet()}) {
        Device::setCurrent(device);
        std::filesystem::create_directories(out / device.name);
        for (const auto& page : gallery::allPages()) {
            if (!only.empty() && page.name != only) continue;
            Device::setCurrent(device);  // a page may change it (right-to-left pages do)
            auto root = View::make<RootView>(device);
            page.build(*root);
            ok &= write(*root, out / device.name / (page.name + ".png"));
        }
    }
    // The asset sheet is drawn only with no --page or with --page assets. It uses a phone device
    // enlarged to a 1024 by 1500 screen at scale 2.
    if (only.empty() || only == "assets") {
        Device::setCurrent(Device::phone());
        Device sheet = Device::phone();
        sheet.screenSize = {1024, 1500};
        sheet.scale = 2;
        auto root = View::make<RootView>(sheet);
        gallery::buildAssetSheet(*root, assetNames());
        ok &= write(*root, out / "assets.png");
    }
    return ok ? 0 : 1;
}
