#pragma once
// An immutable picture: decoded raster pixels (PNG, JPEG, WebP) or an SVG drawn as vectors,
// with a size in points, a scale, a rendering mode (template images are drawn in the tint
// colour) and an optional tint of its own. Shared as ImagePtr; made on any thread, drawn on the main
// thread (SVG handles are not thread-safe).
//
// Named images come from the asset manifest (resources/assets/manifest.json): a name maps to a
// file and whether it is a template; names ending "-ipad" are the tablet member of a pair.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

enum class ImageRenderingMode { automatic, alwaysOriginal, alwaysTemplate };

class Image;
class AssetCatalog;
using ImagePtr = std::shared_ptr<const Image>;

class Image {
public:
    // The asset of that name, or null when there is none.
    static ImagePtr named(std::string_view name);
    // Decodes PNG, JPEG or WebP bytes; null when the bytes are no picture.
    static ImagePtr fromData(const Data& data, double scale = 1);
    // An SVG document; null when it does not parse.
    static ImagePtr fromSvg(const Data& svg, Size size = {});
    // Takes a reference to an ARGB32 surface of pixelWidth x pixelHeight.
    static ImagePtr fromSurface(cairo_surface_t* surface, double scale = 1);

    ~Image();
    Size size() const { return size_; }
    double scale() const { return scale_; }
    bool isVector() const;
    int pixelWidth() const;
    int pixelHeight() const;
    ImageRenderingMode renderingMode() const { return renderingMode_; }
    const std::optional<Color>& tintColor() const { return tint_; }
    const std::string& name() const { return name_; }

    ImagePtr withRenderingMode(ImageRenderingMode mode) const;
    // A template image drawn in `color`.
    ImagePtr withTintColor(const Color& color) const;

    // Draws the image scaled into `rect` (points; the caller's transform carries the device
    // scale). A template image (or one with its own tint) is drawn in its tint, else `tint`.
    void draw(cairo_t* cr, const Rect& rect, std::optional<Color> tint = std::nullopt, double alpha = 1) const;
    // The raster surface (null for vector images).
    cairo_surface_t* surface() const;

    struct Content;
    Image(std::shared_ptr<const Content> content, Size size, double scale);
    Image(const Image& other) = default;

private:
    friend class AssetCatalog;
    std::shared_ptr<const Content> content_;
    Size size_;
    double scale_ = 1;
    ImageRenderingMode renderingMode_ = ImageRenderingMode::automatic;
    std::optional<Color> tint_;
    bool manifestTemplate_ = false;
    std::string name_;
};

}  // namespace platform
