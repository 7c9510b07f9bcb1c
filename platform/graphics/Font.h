#pragma once
// A font: a face (resolved by PostScript name, or the system face at a weight) at a point size.
// Value with shared, immutable internals; any thread may copy it.
//
// Fonts of the app's resources (resources/fonts/*.ttf, *.otf) are registered with fontconfig
// on first use, so that Pango finds them. Font::named("TitilliumWeb-SemiBold", 22) resolves a
// registered PostScript name exactly (case counts); any other name gives nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

enum class FontWeight {
    ultraLight = 100,
    thin = 200,
    light = 300,
    regular = 400,
    medium = 500,
    semibold = 600,
    bold = 700,
    heavy = 800,
    black = 900
};

class Font {
public:
    // The face with that PostScript name among the registered fonts, or nothing.
    static std::optional<Font> named(std::string_view postScriptName, double size);
    static Font systemFont(double size, FontWeight weight = FontWeight::regular);
    static Font boldSystemFont(double size) { return systemFont(size, FontWeight::bold); }
    // The label's default: the system font at 17.
    static Font defaultFont() { return systemFont(17); }

    const std::string& fontName() const;  // PostScript name (".SystemFont-Regular" for the system face)
    const std::string& familyName() const;
    double pointSize() const;
    FontWeight weight() const;
    Font withSize(double size) const;
    // Metrics in points.
    double ascender() const;
    double descender() const;  // negative
    double lineHeight() const;

    // Owned by the font; valid while any copy of it lives.
    const PangoFontDescription* pangoDescription() const;

    friend bool operator==(const Font& a, const Font& b);

private:
    struct Face;
    Font(std::shared_ptr<const Face> face, double size);
    std::shared_ptr<const Face> face_;
    double size_ = 17;
    std::shared_ptr<PangoFontDescription> description_;
};

}  // namespace platform
