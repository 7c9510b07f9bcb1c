#pragma once
// Paints an item's preview picture: a gradient, a few shapes and the item's title, as PNG bytes.
// Deterministic for the same title, category and seed. Any thread (each call owns its surface).
#include <cstdint>
#include <string>

namespace democatalog {

struct PreviewRequest {
    std::string title;
    std::string caption;  // small line above the title, e.g. "MODS"
    std::uint64_t seed = 0;
    int width = 600;
    int height = 400;
};

// Empty on failure.
std::string paintPreviewPng(const PreviewRequest& request);

}  // namespace democatalog
