/*
 * Blurs an ARGB32 image surface in place by running a box filter along every row and then every
 * column, three times over, which approximates a Gaussian. Each pass copies one line aside and
 * slides a window of 2·radius+1 pixels over it, keeping a running sum for each byte channel.
 */
#include "platform/graphics/Blur.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

// One box pass along rows (dx=1) or columns, on premultiplied ARGB32: a running sum per channel.
void boxPass(std::uint32_t* pixels, int width, int height, int stridePixels, int radius, bool horizontal) {
    int length = horizontal ? width : height;
    int lines = horizontal ? height : width;
    // The line is copied first because results are written back into the same pixels the window
    // still has to read.
    std::vector<std::uint32_t> line(static_cast<std::size_t>(length));
    int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> std::uint32_t& {
            return horizontal ? pixels[l * stridePixels + i] : pixels[i * stridePixels + l];
        };
        for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = at(i);
        std::uint32_t sum[4] = {0, 0, 0, 0};
        auto add = [&](std::uint32_t v, int sign) {
            for (int c = 0; c < 4; ++c) sum[c] += static_cast<std::uint32_t>(sign) * ((v >> (8 * c)) & 0xFF);
        };
        // Indices outside the line clamp to its ends, so edge pixels repeat. With radius 2, the
        // first window sums line[0] three times, then line[1] and line[2].
        auto clampIndex = [&](int i) { return std::clamp(i, 0, length - 1); };
        for (int i = -radius; i <= radius; ++i) add(line[static_cast<std::size_t>(clampIndex(i))], 1);
        for (int i = 0; i < length; ++i) {
            std::uint32_t v = 0;
            for (int c = 0; c < 4; ++c) v |= ((sum[c] / static_cast<std::uint32_t>(window)) & 0xFF) << (8 * c);
            at(i) = v;
            add(line[static_cast<std::size_t>(clampIndex(i + radius + 1))], 1);
            // Adding a byte multiplied by unsigned -1 wraps around, which subtracts it exactly,
            // because the running sum always contains that byte.
            add(line[static_cast<std::size_t>(clampIndex(i - radius))], -1);
        }
    }
}

}  // namespace

void Blur::boxBlur(cairo_surface_t* surface, int radius) {
    // Other formats and a radius of 0 or less leave the surface untouched.
    if (!surface || radius <= 0 || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return;
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(pixels, w, h, stride, radius, true);
        boxPass(pixels, w, h, stride, radius, false);
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace platform
