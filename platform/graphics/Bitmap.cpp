/*
 * Wraps a shared Cairo image surface and reads or writes its pixels directly. Sizes come from the
 * surface itself, so a null surface reads as 0 by 0, and each accessor checks for null first.
 */
#include "platform/graphics/Bitmap.h"

#include <cairo.h>

#include <cstring>

#include "platform/graphics/ImageSurface.h"

namespace platform {

// Non-positive sizes become 1 pixel and a non-positive scale becomes 1, so asking for 0 by 0 still
// requests a 1 by 1 surface.
Bitmap::Bitmap(int pixelWidth, int pixelHeight, double scale)
    : surface_(createImageSurface(std::max(1, pixelWidth), std::max(1, pixelHeight)), cairo_surface_destroy),
      scale_(scale > 0 ? scale : 1) {}

Bitmap Bitmap::wrap(cairo_surface_t* surface, double scale) {
    Bitmap b;
    // The extra reference is released by the deleter, so the caller's own reference is left alone.
    b.surface_ = std::shared_ptr<cairo_surface_t>(cairo_surface_reference(surface), cairo_surface_destroy);
    b.scale_ = scale > 0 ? scale : 1;
    return b;
}

int Bitmap::pixelWidth() const { return surface_ ? cairo_image_surface_get_width(surface_.get()) : 0; }
int Bitmap::pixelHeight() const { return surface_ ? cairo_image_surface_get_height(surface_.get()) : 0; }

Color Bitmap::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
    // Flushing first makes pending Cairo drawing visible in the raw data.
    cairo_surface_flush(surface_.get());
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    std::uint32_t v;
    std::memcpy(&v, data + y * stride + x * 4, 4);
    // Alpha is the top byte of the native-order word, and the channels are divided by it to undo
    // premultiplication. For example, 0x80400000 gives alpha 128/255 and red 64/128 = 0.5.
    double a = (v >> 24) / 255.0;
    if (a <= 0) return Color::clear();
    auto channel = [&](int shift) { return std::min(1.0, ((v >> shift) & 0xFF) / 255.0 / a); };
    return {channel(16), channel(8), channel(0), a};
}

void Bitmap::clear(const Color& color) {
    if (!surface_) return;
    cairo_t* cr = cairo_create(surface_.get());
    // SOURCE replaces pixels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
}

bool Bitmap::writePng(const std::filesystem::path& path) const {
    return surface_ && cairo_surface_write_to_png(surface_.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

Data Bitmap::pngData() const {
    Bytes out;
    if (!surface_) return {};
    cairo_surface_write_to_png_stream(
        surface_.get(),
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* bytes = static_cast<Bytes*>(closure);
            bytes->insert(bytes->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    return Data(std::move(out));
}

}  // namespace platform
