/*
 * Builds fonts from an immutable face record and a size, turning each into a Pango description
 * made once in the constructor. Faces come either from FontRegistry by PostScript name or as the
 * system family at a weight. Copies share both the face and the description. Metrics are queried
 * from Pango afresh on every call.
 */
#include "platform/graphics/Font.h"

#include <pango/pangocairo.h>

#include "platform/graphics/FontRegistry.h"

namespace platform {

struct Font::Face {
    std::string name;
    std::string family;
    FontWeight weight = FontWeight::regular;
    bool italic = false;
};

Font::Font(std::shared_ptr<const Face> face, double size) : face_(std::move(face)), size_(size) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, face_->family.c_str());
    // FontWeight's numbers follow the same 100...900 scale as PangoWeight, so the cast keeps the
    // weight.
    pango_font_description_set_weight(d, static_cast<PangoWeight>(face_->weight));
    pango_font_description_set_style(d, face_->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Absolute size: one device unit is one point in our drawing contexts.
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    description_ = std::shared_ptr<PangoFontDescription>(d, pango_font_description_free);
}

std::optional<Font> Font::named(std::string_view postScriptName, double size) {
    auto registered = FontRegistry::faceNamed(postScriptName);
    if (!registered) return std::nullopt;
    auto face = std::make_shared<Face>();
    face->name = registered->postScriptName;
    face->family = registered->family;
    // The registry's weight is an OpenType value, on the same scale as FontWeight's numbers.
    face->weight = static_cast<FontWeight>(registered->weight);
    face->italic = registered->italic;
    return Font(std::move(face), size);
}

Font Font::systemFont(double size, FontWeight weight) {
    FontRegistry::ensureAppFontsRegistered();
    auto face = std::make_shared<Face>();
    face->family = FontRegistry::systemFamily();
    face->weight = weight;
    // Heavy and black also take the Bold name. Medium, and anything below semibold, take Regular.
    face->name = weight >= FontWeight::bold       ? ".SystemFont-Bold"
                 : weight == FontWeight::semibold ? ".SystemFont-Semibold"
                                                  : ".SystemFont-Regular";
    return Font(std::move(face), size);
}

const std::string& Font::fontName() const { return face_->name; }
const std::string& Font::familyName() const { return face_->family; }
double Font::pointSize() const { return size_; }
FontWeight Font::weight() const { return face_->weight; }
// Shares the face but builds a new description for the new size.
Font Font::withSize(double size) const { return Font(face_, size); }
const PangoFontDescription* Font::pangoDescription() const { return description_.get(); }

namespace {
struct Metrics {
    double ascent = 0, descent = 0, height = 0;
};
Metrics metricsOf(const Font& font) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    // A fresh context per call means each metric accessor does a full Pango lookup.
    PangoFontMetrics* m = pango_context_get_metrics(context, font.pangoDescription(), nullptr);
    Metrics out;
    out.ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    out.descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    out.height = pango_font_metrics_get_height(m) / double(PANGO_SCALE);
    // When Pango reports no line height, ascent plus descent stands in.
    if (out.height <= 0) out.height = out.ascent + out.descent;
    pango_font_metrics_unref(m);
    g_object_unref(context);
    return out;
}
}  // namespace

double Font::ascender() const { return metricsOf(*this).ascent; }
double Font::descender() const { return -metricsOf(*this).descent; }
double Font::lineHeight() const { return metricsOf(*this).height; }

bool operator==(const Font& a, const Font& b) {
    // Only name, family and size are compared.
    return a.face_->name == b.face_->name && a.face_->family == b.face_->family && a.size_ == b.size_;
}

}  // namespace platform
