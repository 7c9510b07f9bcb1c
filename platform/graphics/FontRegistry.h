#pragma once
// Registers the app's font files with fontconfig (for Pango) and resolves PostScript names.
// Thread-safe: registration happens once, under a lock.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RegisteredFace {
    std::string postScriptName;  // "TitilliumWeb-SemiBold"
    std::string family;          // "Titillium Web"
    int weight = 400;            // CSS weight 100...900
    bool italic = false;
    std::filesystem::path file;
};

class FontRegistry {
public:
    // Registers every .ttf/.otf in resources/fonts (once per process).
    static void ensureAppFontsRegistered();
    // Registers one file; false when fontconfig refuses it.
    static bool registerFile(const std::filesystem::path& file);
    // The registered face with exactly that PostScript name.
    static std::optional<RegisteredFace> faceNamed(std::string_view postScriptName);
    static std::vector<RegisteredFace> registeredFaces();
    // The family Pango uses for the system font.
    static std::string systemFamily();
};

}  // namespace platform
