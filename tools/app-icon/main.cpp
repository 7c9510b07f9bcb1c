// velmora-app-icon: draws the app's icon for desktop menus from the app's own image assets: the
// screen background ("background-ipad") in a rounded square, with the mods tab's rocket in the
// accent colour ("tb-rockect-true-ipad") in the middle. Writes OUT_DIR/SIZE.png for each size.
//
// Usage: velmora-app-icon OUT_DIR SIZE...   (sizes in pixels, 16 to 1024)
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"

namespace {

using namespace platform;

// The icon at `size` x `size` pixels, or a null bitmap when an asset is missing.
Bitmap drawIcon(int size) {
    const ImagePtr background = Image::named("background-ipad");
    const ImagePtr symbol = Image::named("tb-rockect-true-ipad");
    if (!background || !symbol) return {};
    Bitmap icon(size, size);
    icon.clear();
    cairo_t* cr = cairo_create(icon.surface());
    const double s = size;
    // A rounded square with a small margin, as desktop icon themes draw app icons.
    const double margin = s / 16, side = s - 2 * margin, radius = side * 0.22;
    cairo_new_sub_path(cr);
    cairo_arc(cr, margin + side - radius, margin + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, margin + side - radius, margin + side - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, margin + radius, margin + side - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, margin + radius, margin + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_clip(cr);
    // The background's top, where its glow is, filling the square's width.
    const Size b = background->size();
    const double height = side * b.height / b.width;
    background->draw(cr, {margin, margin, side, height});
    const double symbolSide = side * 0.56;
    symbol->draw(cr, {margin + (side - symbolSide) / 2, margin + (side - symbolSide) / 2, symbolSide, symbolSide});
    cairo_destroy(cr);
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: velmora-app-icon OUT_DIR SIZE...\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::cerr << "velmora-app-icon: size " << argv[i] << " is not 16 to 1024 pixels\n";
            return 2;
        }
        const Bitmap icon = drawIcon(size);
        const auto path = out / (std::to_string(size) + ".png");
        if (icon.isNull() || !icon.writePng(path)) {
            std::cerr << "velmora-app-icon: cannot draw " << path.string() << " (are the assets in place?)\n";
            return 1;
        }
    }
    return 0;
}
