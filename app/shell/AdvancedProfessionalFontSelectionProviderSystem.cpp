/*
 * Maps each FontStyle to a Titillium Web face name and point size, and turns that entry into a
 * loaded font. fontForStyle asks entryForStyle for the name and size, then asks the platform for
 * that face, stopping the program with the face's name when the lookup gives nothing.
 */
#include "app/shell/AdvancedProfessionalFontSelectionProviderSystem.h"

#include <string>

#include "app/shell/ProgramStop.h"

namespace velmora {

AdvancedProfessionalFontSelectionProviderSystem::StyleEntry
AdvancedProfessionalFontSelectionProviderSystem::entryForStyle(FontStyle style) {
    switch (style) {
    case FontStyle::semiBold32: return {"TitilliumWeb-SemiBold", 32};
    case FontStyle::bold24: return {"TitilliumWeb-Bold", 24};
    case FontStyle::semiBold22: return {"TitilliumWeb-SemiBold", 22};
    case FontStyle::semiBold18: return {"TitilliumWeb-SemiBold", 18};
    case FontStyle::semiBold16: return {"TitilliumWeb-SemiBold", 16};
    case FontStyle::regular16: return {"TitilliumWeb-Regular", 16};
    case FontStyle::regular14: return {"TitilliumWeb-Regular", 14};
    case FontStyle::regular12: return {"TitilliumWeb-Regular", 12};
    case FontStyle::semiBold10: return {"TitilliumWeb-SemiBold", 10};
    }
    // Reached only for a value outside the nine enumerators, such as a cast integer; it falls back
    // to the same entry as regular16.
    return {"TitilliumWeb-Regular", 16};
}

platform::Font AdvancedProfessionalFontSelectionProviderSystem::fontForStyle(FontStyle style) {
    StyleEntry entry = entryForStyle(style);
    if (auto font = platform::Font::named(entry.fontName, entry.size)) return *font;
    // For bold24 a failed lookup ends with "Failed to load the TitilliumWeb-Bold font.".
    stopProgram("Failed to load the " + std::string(entry.fontName) + " font.");
}

}  // namespace velmora
