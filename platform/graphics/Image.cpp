/*
 * Builds Image values from decoded raster bytes, SVG documents or Cairo surfaces, draws them
 * through Cairo, and serves named assets from a manifest-driven catalogue. Each Image points to a
 * shared, immutable Content holding the pixels or SVG handle, an optional badge and a small cache
 * of rasterizations. Copies made by withRenderingMode, withTintColor or the catalogue share that
 * Content, and with it the cache. Drawing picks a tint and may group the output to mask or fade
 * it. It then either paints a cached raster at the device pixel size or draws the content
 * directly.
 */
#include "platform/graphics/Image.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/ImageDecoder.h"

namespace platform {

// Shared by every Image copied from the same source; the destructor releases the raster, the SVG
// handle and every cached rasterization, so each pointer held here must be a reference this
// Content owns.
struct Image::Content {
    cairo_surface_t* raster = nullptr;  // owned reference
    RsvgHandle* svg = nullptr;          // owned reference
    Rect svgViewBox;                    // the document's own size
    // A badge drawn under the picture (asset manifest).
    std::optional<Color> badgeColor;
    bool badgeCircle = true;
    double badgeCornerRadius = 0;
    double inset = 0;  // fraction of the size on each side around the picture
    // Vector pictures drawn once per pixel size and kept (a few sizes).
    mutable std::mutex rasterMutex;
    // Mutable because draw is const; entries are keyed by pixel width and height and kept in
    // insertion order, at most four.
    mutable std::vector<std::pair<std::pair<int, int>, cairo_surface_t*>> rasterized;  // GUARDED_BY(rasterMutex)
    ~Content() {
        if (raster) cairo_surface_destroy(raster);
        if (svg) g_object_unref(svg);
        for (auto& entry : rasterized) cairo_surface_destroy(entry.second);
    }
};

Image::Image(std::shared_ptr<const Content> content, Size size, double scale)
    : content_(std::move(content)), size_(size), scale_(scale) {}

Image::~Image() = default;

bool Image::isVector() const { return content_->svg != nullptr; }
int Image::pixelWidth() const {
    return content_->raster ? cairo_image_surface_get_width(content_->raster) : int(size_.width * scale_);
}
int Image::pixelHeight() const {
    return content_->raster ? cairo_image_surface_get_height(content_->raster) : int(size_.height * scale_);
}
cairo_surface_t* Image::surface() const { return content_->raster; }

// Takes its own reference, so the caller still releases theirs. The size in points is pixels
// divided by the scale, with a non-positive scale taken as 1: a 200 x 100 surface at scale 2 gives
// 100 x 50 points.
ImagePtr Image::fromSurface(cairo_surface_t* surface, double scale) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    auto content = std::make_shared<Content>();
    content->raster = cairo_surface_reference(surface);
    double s = scale > 0 ? scale : 1;
    Size size{cairo_image_surface_get_width(surface) / s, cairo_image_surface_get_height(surface) / s};
    return std::make_shared<Image>(std::move(content), size, s);
}

ImagePtr Image::fromData(const Data& data, double scale) {
    cairo_surface_t* surface = ImageDecoder::decode(data);
    if (!surface) return nullptr;
    ImagePtr image = fromSurface(surface, scale);
    cairo_surface_destroy(surface);
    return image;
}

ImagePtr Image::fromSvg(const Data& svg, Size size) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(svg.data(), svg.size(), &error);
    if (!handle) {
        if (error) g_error_free(error);
        return nullptr;
    }
    auto content = std::make_shared<Content>();
    content->svg = handle;
    gdouble w = 0, h = 0;
    // Without a usable intrinsic size the viewBox gives the document's size, and without a viewBox
    // the document is treated as 24 x 24.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
        RsvgRectangle viewBox{};
        gboolean hasViewBox = FALSE;
        rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &viewBox);
        w = hasViewBox ? viewBox.width : 24;
        h = hasViewBox ? viewBox.height : 24;
    }
    content->svgViewBox = {0, 0, w, h};
    // A non-positive requested size falls back to the document's own size; SVG images always have
    // scale 1.
    if (size.width <= 0 || size.height <= 0) size = {w, h};
    return std::make_shared<Image>(std::move(content), size, 1);
}

ImagePtr Image::withRenderingMode(ImageRenderingMode mode) const {
    auto copy = std::make_shared<Image>(*this);
    copy->renderingMode_ = mode;
    return copy;
}

ImagePtr Image::withTintColor(const Color& color) const {
    auto copy = std::make_shared<Image>(*this);
    copy->renderingMode_ = ImageRenderingMode::alwaysTemplate;
    copy->tint_ = color;
    return copy;
}

namespace {

// The filter for a raster picture under the current transform of `cr`. Down to half size every
// source pixel still weighs in a bilinear sample, which costs a fraction of Cairo's box
// convolution (its "good" filter convolves from a shrink to 0.75 on, and that convolution was
// most of a frame of picture cards); smaller sizes take the convolution, which averages the
// pixels a bilinear sample would skip.
cairo_filter_t pictureFilter(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The scale on each axis is the length of a matrix column, which holds under rotation too; a
    // 400-pixel picture drawn into 150 device pixels has scale 0.375 and gets the convolution.
    double sx = std::hypot(m.xx, m.yx), sy = std::hypot(m.xy, m.yy);
    return sx < 0.5 || sy < 0.5 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR;
}

// Draws the badge and the picture of `c` into `rect` (user space of `cr`).
void drawContent(cairo_t* cr, const Image::Content& c, const Rect& rect, Size size) {
    Rect inner = rect;
    if (c.badgeColor) {
        const Color& b = *c.badgeColor;
        cairo_set_source_rgba(cr, b.red, b.green, b.blue, b.alpha);
        if (c.badgeCircle) {
            cairo_arc(cr, rect.midX(), rect.midY(), std::min(rect.width(), rect.height()) / 2, 0, 2 * M_PI);
        } else {
            // The corner radius is given in the image's point size and scaled to the rect, then
            // limited to half of either side: radius 8 on a 32-point image drawn 64 wide becomes
            // 16.
            double r = std::min({c.badgeCornerRadius * rect.width() / size.width, rect.width() / 2, rect.height() / 2});
            // A new sub-path keeps the first arc from being joined by a line to any current point;
            // the four arcs then run clockwise from the top-right corner.
            cairo_new_sub_path(cr);
            cairo_arc(cr, rect.maxX() - r, rect.minY() + r, r, -M_PI / 2, 0);
            cairo_arc(cr, rect.maxX() - r, rect.maxY() - r, r, 0, M_PI / 2);
            cairo_arc(cr, rect.minX() + r, rect.maxY() - r, r, M_PI / 2, M_PI);
            cairo_arc(cr, rect.minX() + r, rect.minY() + r, r, M_PI, 3 * M_PI / 2);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
    }
    // The badge fills the whole rect and the picture sits inside it: inset 0.2 on a 50 x 50 rect
    // leaves a 30 x 30 picture, 10 in from each side.
    if (c.inset > 0) inner = rect.insetBy(rect.width() * c.inset, rect.height() * c.inset);
    if (c.svg) {
        RsvgRectangle viewport{inner.x(), inner.y(), inner.width(), inner.height()};
        rsvg_handle_render_document(c.svg, cr, &viewport, nullptr);
    } else if (c.raster) {
        double pw = cairo_image_surface_get_width(c.raster), ph = cairo_image_surface_get_height(c.raster);
        cairo_save(cr);
        cairo_rectangle(cr, inner.x(), inner.y(), inner.width(), inner.height());
        cairo_clip(cr);
        cairo_translate(cr, inner.x(), inner.y());
        cairo_scale(cr, inner.width() / pw, inner.height() / ph);
        cairo_set_source_surface(cr, c.raster, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), pictureFilter(cr));
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_restore(cr);
    }
}

}  // namespace

void Image::draw(cairo_t* cr, const Rect& rect, std::optional<Color> tint, double alpha) const {
    if (rect.isEmpty()) return;
    // An automatic image is a template only when the manifest marks it as one.
    bool asTemplate = renderingMode_ == ImageRenderingMode::alwaysTemplate ||
                      (renderingMode_ == ImageRenderingMode::automatic && manifestTemplate_);
    // The image's own tint wins over the argument, and neither applies unless the image draws as a
    // template.
    std::optional<Color> fill = tint_ ? tint_ : tint;
    if (!asTemplate) fill.reset();
    const Content& c = *content_;
    cairo_save(cr);
    // A group is needed to recolour the drawing through a mask or to fade it as a whole; alpha
    // from 0.999 up counts as opaque.
    bool group = fill || alpha < 0.999;
    if (group) cairo_push_group(cr);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Only scale-and-translate transforms with positive scales use the raster cache; rotated,
    // sheared or flipped drawing renders the content directly.
    bool axisAligned = m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0;
    if ((c.svg || c.badgeColor) && axisAligned) {
        // Vector art is drawn once at this pixel size and kept: SVG rendering is slow. Art
        // larger than a kept raster may be (a full-screen picture filled past the screen) is
        // kept at the largest size and scaled up.
        constexpr double kMaxRaster = 4096;
        // Example: a 3000 x 1000 rect at device scale 2 is 6000 pixels wide, so shrink is
        // 4096/6000 and the cached raster is 4096 x 1365.
        const double shrink = std::min(1.0, kMaxRaster / std::max(rect.width() * m.xx, rect.height() * m.yy));
        int pw = int(std::lround(rect.width() * m.xx * shrink)), ph = int(std::lround(rect.height() * m.yy * shrink));
        cairo_surface_t* surface = nullptr;
        if (pw > 0 && ph > 0) {
            // The lock covers lookup, rendering, eviction and the paint below, so another thread
            // cannot destroy this surface while it is being painted.
            std::lock_guard lock(c.rasterMutex);
            for (auto& entry : c.rasterized)
                if (entry.first == std::make_pair(pw, ph)) surface = entry.second;
            if (!surface) {
                surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
                cairo_t* sc = cairo_create(surface);
                // Renders in points scaled to the pixel size; the device translation is not part
                // of the key, so one raster serves the image wherever it is placed.
                cairo_scale(sc, pw / rect.width(), ph / rect.height());
                drawContent(sc, c, {0, 0, rect.width(), rect.height()}, size_);
                cairo_destroy(sc);
                // At four entries the earliest inserted size is evicted; a cache hit does not
                // reorder the list.
                if (c.rasterized.size() >= 4) {
                    cairo_surface_destroy(c.rasterized.front().second);
                    c.rasterized.erase(c.rasterized.begin());
                }
                c.rasterized.emplace_back(std::make_pair(pw, ph), surface);
            }
            cairo_translate(cr, rect.x(), rect.y());
            cairo_scale(cr, rect.width() / pw, rect.height() / ph);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_paint(cr);
        }
    } else {
        drawContent(cr, c, rect, size_);
    }
    if (fill) {
        // The grouped drawing becomes a mask: its alpha decides where the fill colour, with its
        // alpha multiplied by alpha, is painted.
        cairo_pattern_t* mask = cairo_pop_group(cr);
        cairo_set_source_rgba(cr, fill->red, fill->green, fill->blue, fill->alpha * alpha);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
    } else if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

// ---- Named assets

namespace {

std::optional<Color> parseHex(const std::string& text) {
    std::string t = text;
    // Accepts six or eight hex digits, with or without a leading '#', split into bytes from the
    // most significant: '#ff8000' gives 255, 128 and 0, and eight digits add a fourth byte last.
    if (!t.empty() && t[0] == '#') t.erase(0, 1);
    if (t.size() != 6 && t.size() != 8) return std::nullopt;
    unsigned long v = std::strtoul(t.c_str(), nullptr, 16);
    if (t.size() == 6) return Color::rgba8((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return Color::rgba8((v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file and an empty one both give an empty string, which the icon path treats as
    // missing.
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

class AssetCatalog {
public:
    static AssetCatalog& shared() {
        static AssetCatalog catalog;
        return catalog;
    }

    ImagePtr image(std::string_view name) {
        std::lock_guard lock(mutex_);
        load();
        std::string key(name);
        // Failed lookups are cached as null too, so a missing or broken asset is loaded and logged
        // only once.
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        auto entry = manifest_.find(key);
        ImagePtr image = entry == manifest_.end() ? nullptr : make(key, *entry);
        cache_[key] = image;
        return image;
    }

private:
    void load() {
        if (loaded_) return;
        // Set before reading, so a missing or malformed manifest is not retried; lookups then find
        // no entries.
        loaded_ = true;
        std::filesystem::path path = resourceDirectory() / "assets" / "manifest.json";
        std::string text = readFile(path);
        auto json = nlohmann::json::parse(text, nullptr, false);
        if (json.is_discarded() || !json.is_object() || !json.contains("images")) {
            log("assets: cannot read " + path.string());
            return;
        }
        manifest_ = json["images"];
    }

    ImagePtr make(const std::string& name, const nlohmann::json& e) {
        std::filesystem::path root = resourceDirectory();
        Size size;
        if (e.contains("size") && e["size"].is_array() && e["size"].size() == 2)
            size = {e["size"][0].get<double>(), e["size"][1].get<double>()};
        ImagePtr image;
        if (e.contains("icon")) {
            std::string svg = readFile(root / "icons" / (e["icon"].get<std::string>() + ".svg"));
            if (svg.empty()) {
                log("assets: icon file missing for " + name);
                return nullptr;
            }
            // Icon SVGs are recoloured by plain text substitution before parsing: currentColor
            // becomes the manifest colour (black by default), fill="none" becomes the given fill,
            // and only the exact text stroke-width="2" takes the given width.
            std::string color = e.value("color", std::string("#000000"));
            replaceAll(svg, "currentColor", color);
            if (e.contains("fill")) replaceAll(svg, "fill=\"none\"", "fill=\"" + e["fill"].get<std::string>() + "\"");
            if (e.contains("strokeWidth"))
                replaceAll(svg, "stroke-width=\"2\"",
                           "stroke-width=\"" + std::to_string(e["strokeWidth"].get<double>()) + "\"");
            image = Image::fromSvg(Data::fromString(svg), size);
        } else if (e.contains("file")) {
            std::filesystem::path file = root / "assets" / e["file"].get<std::string>();
            std::string bytes = readFile(file);
            // Files with the .svg extension are parsed as SVG; anything else is decoded as raster
            // bytes at the manifest's scale, 1 by default.
            if (file.extension() == ".svg")
                image = Image::fromSvg(Data::fromString(bytes), size);
            else
                image = Image::fromData(Data::fromString(bytes), e.value("scale", 1.0));
        }
        if (!image) {
            log("assets: cannot load image " + name);
            return nullptr;
        }
        auto copy = std::make_shared<Image>(*image);
        copy->name_ = name;
        copy->manifestTemplate_ = e.value("template", false);
        // A badge needs its own Content, so a new one takes its own references to the same SVG
        // handle or surface, and each Content releases its own on destruction. Badges default to a
        // black circle, with the picture inset by 0.2 of the size on each side.
        if (e.contains("badge")) {
            auto content = std::make_shared<Image::Content>();
            content->svg = image->content_->svg ? RSVG_HANDLE(g_object_ref(image->content_->svg)) : nullptr;
            content->raster = image->content_->raster ? cairo_surface_reference(image->content_->raster) : nullptr;
            content->svgViewBox = image->content_->svgViewBox;
            const auto& b = e["badge"];
            content->badgeColor = parseHex(b.value("color", std::string("#000000")));
            content->badgeCircle = b.value("shape", std::string("circle")) == "circle";
            content->badgeCornerRadius = b.value("cornerRadius", 0.0);
            content->inset = e.value("inset", 0.2);
            copy->content_ = std::move(content);
        }
        return copy;
    }

    std::mutex mutex_;
    bool loaded_ = false;
    nlohmann::json manifest_;
    std::map<std::string, ImagePtr> cache_;  // GUARDED_BY(mutex_)
};

ImagePtr Image::named(std::string_view name) { return AssetCatalog::shared().image(name); }

}  // namespace platform
