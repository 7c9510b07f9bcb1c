/*
 * Keeps a process-wide list of font faces added to fontconfig, guarded by one mutex, and makes
 * Pango notice them. ensureAppFontsRegistered adds the bundled font files once, and registerFile
 * adds more later. Both go through registerLocked, which reads a file's names, weight and slant
 * and appends a record unless one with that PostScript name exists. Lookups run the bundled
 * registration first, so they see the app's fonts whatever was called before.
 */
#include "platform/graphics/FontRegistry.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace platform {

namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

std::vector<RegisteredFace>& faces() {  // GUARDED_BY(registryMutex())
    static std::vector<RegisteredFace> list;
    return list;
}

std::string stringOf(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) == FcResultMatch && value)
        return reinterpret_cast<const char*>(value);
    return {};
}

bool registerLocked(const std::filesystem::path& file) {
    const auto* path = reinterpret_cast<const FcChar8*>(file.c_str());
    int count = 0;
    FcBlanks* blanks = nullptr;
    // Queries face 0 of the file. A file fontconfig cannot read gives no pattern and is not added.
    FcPattern* pattern = FcFreeTypeQuery(path, 0, blanks, &count);
    if (!pattern) return false;
    if (!FcConfigAppFontAddFile(FcConfigGetCurrent(), path)) {
        FcPatternDestroy(pattern);
        return false;
    }
    RegisteredFace face;
    face.postScriptName = stringOf(pattern, FC_POSTSCRIPT_NAME);
    face.family = stringOf(pattern, FC_FAMILY);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    // A missing weight or slant keeps its regular default. FcWeightToOpenType maps fontconfig's
    // scale to the 100...900 one.
    face.weight = FcWeightToOpenType(weight);
    face.italic = slant != FC_SLANT_ROMAN;
    face.file = file;
    FcPatternDestroy(pattern);
    auto& list = faces();
    // A duplicate PostScript name keeps the earlier record, though the file is still added to
    // fontconfig and true is returned.
    if (std::none_of(list.begin(), list.end(), [&](const auto& f) { return f.postScriptName == face.postScriptName; }))
        list.push_back(std::move(face));
    return true;
}

void configChanged() {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    // Pango caches its fontconfig view, and this makes it reload so newly added files can be
    // matched.
    if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
}

}  // namespace

void FontRegistry::ensureAppFontsRegistered() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::filesystem::path dir = resourceDirectory() / "fonts";
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        // With an error code, a missing fonts directory yields an empty iteration instead of
        // throwing.
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            auto ext = entry.path().extension().string();
            if (ext == ".ttf" || ext == ".otf" || ext == ".TTF" || ext == ".OTF") files.push_back(entry.path());
        }
        // Sorting fixes the registration order, and so which file wins when two share a PostScript
        // name.
        std::sort(files.begin(), files.end());
        std::lock_guard lock(registryMutex());
        for (const auto& f : files)
            if (!registerLocked(f)) log("fonts: could not register " + f.filename().string());
        configChanged();
    });
}

bool FontRegistry::registerFile(const std::filesystem::path& file) {
    bool ok;
    {
        std::lock_guard lock(registryMutex());
        ok = registerLocked(file);
    }
    // Pango is told outside the registry lock.
    if (ok) configChanged();
    return ok;
}

std::optional<RegisteredFace> FontRegistry::faceNamed(std::string_view postScriptName) {
    ensureAppFontsRegistered();
    std::lock_guard lock(registryMutex());
    for (const auto& f : faces())
        if (f.postScriptName == postScriptName) return f;
    return std::nullopt;
}

std::vector<RegisteredFace> FontRegistry::registeredFaces() {
    ensureAppFontsRegistered();
    std::lock_guard lock(registryMutex());
    return faces();
}

std::string FontRegistry::systemFamily() {
    static const std::string family = [] {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, os);
        // DejaVu Sans is used when fontconfig lists it, otherwise the generic Sans alias. The
        // answer is computed once per process.
        bool found = set && set->nfont > 0;
        if (set) FcFontSetDestroy(set);
        FcObjectSetDestroy(os);
        FcPatternDestroy(pattern);
        return std::string(found ? "DejaVu Sans" : "Sans");
    }();
    return family;
}

}  // namespace platform
