#pragma once
// A pixel buffer: a Cairo ARGB32 image surface (premultiplied, native byte order) of a size in
// pixels and a scale (pixels per point). Owns its surface; copying shares it.
// One thread at a time.
#include <filesystem>
#include <memory>

#include "platform/foundation/Data.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int pixelWidth, int pixelHeight, double scale = 1);
    // Takes a reference to `surface`.
    static Bitmap wrap(cairo_surface_t* surface, double scale);

    bool isNull() const { return !surface_; }
    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const { return scale_; }
    Size pointSize() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }
    cairo_surface_t* surface() const { return surface_.get(); }

    // Straight (un-premultiplied) colour of a pixel; clear outside.
    Color pixel(int x, int y) const;
    // The pixel under a point (points, top-left origin).
    Color pixelAtPoint(Point p) const { return pixel(int(p.x * scale_), int(p.y * scale_)); }
    void clear(const Color& color = Color::clear());

    bool writePng(const std::filesystem::path& path) const;
    Data pngData() const;

private:
    std::shared_ptr<cairo_surface_t> surface_;
    double scale_ = 1;
};

}  // namespace platform
