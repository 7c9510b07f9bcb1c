#pragma once
// Paints an item's preview picture: a gradient, a few shapes and the item's title, as PNG bytes.
// Deterministic for the same title, caption and seed.
#include <cstdint>
#include <string>

typedef struct _PangoFontMap PangoFontMap;  // NOLINT: Pango's own declaration

namespace democatalog {

struct PreviewRequest {
    std::string title;
    std::string caption;  // small line above the title, e.g. "MODS"
    std::uint64_t seed = 0;
    int width = 600;
    int height = 400;
};

// Owns its own Pango font map, so that everything it loads is released with it.
// One thread at a time.
class PreviewPainter {
public:
    PreviewPainter();
    ~PreviewPainter();
    PreviewPainter(const PreviewPainter&) = delete;
    PreviewPainter& operator=(const PreviewPainter&) = delete;

    // Empty on failure.
    std::string paintPng(const PreviewRequest& request);

private:
    PangoFontMap* fontMap_;
};

}  // namespace democatalog
