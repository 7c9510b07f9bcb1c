#pragma once
// The app's typeface table: nine font styles of Titillium Web, each a font name and a point
// size, the same on every idiom. A style whose font cannot be had is a packaging defect: the
// program stops with "Failed to load the <name> font.". Main thread (fonts are view work).
#include <string_view>

#include "platform/graphics/Font.h"

namespace velmora {

class AdvancedProfessionalFontSelectionProviderSystem {
public:
    enum class FontStyle {
        semiBold32,
        bold24,
        semiBold22,
        semiBold18,
        semiBold16,
        regular16,
        regular14,
        regular12,
        semiBold10
    };

    struct StyleEntry {
        std::string_view fontName;
        double size;
    };
    static StyleEntry entryForStyle(FontStyle style);
    // The style's font; stops the program when the platform has no font of that name.
    static platform::Font fontForStyle(FontStyle style);
};

using FontStyle = AdvancedProfessionalFontSelectionProviderSystem::FontStyle;

}  // namespace velmora
