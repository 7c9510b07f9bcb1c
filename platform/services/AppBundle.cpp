/*
 * Finds the running app's bundle folder and reads its property list and extension folders, reading
 * the disk afresh on every call. main() tries an environment override first, then walks up from
 * the executable's folder. infoDictionary() and infoString() parse Info.plist, and extensions()
 * scans PlugIns for .appex folders whose property list names the wanted extension point.
 */
#include "platform/services/AppBundle.h"

#include <algorithm>
#include <cstdlib>

#include "platform/services/PropertyList.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
constexpr const char* kBundleName = "Velmora.app";
}  // namespace

std::optional<AppBundle> AppBundle::main() {
    // A set, non-empty value wins without any check that the folder exists.
    if (const char* v = std::getenv("VELMORA_APP_BUNDLE"); v && *v) return AppBundle(v);
    std::error_code ec;
    fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return std::nullopt;
    // The executable's own folder and up to three above it are tried. For an executable in
    // /b/X.app/bin, the first pass finds neither a match nor a child, and the second pass matches
    // /b/X.app by name.
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
        if (dir.filename() == kBundleName) return AppBundle(dir);
        if (fs::is_directory(dir / kBundleName, ec)) return AppBundle(dir / kBundleName);
        // The root's parent is the root itself, so without this break the same folder would be
        // tested again.
        if (dir == dir.root_path()) break;
    }
    return std::nullopt;
}

nlohmann::ordered_json AppBundle::infoDictionary() const {
    auto info = readPropertyList(directory_ / "Info.plist");
    // A missing, unreadable or non-dict file gives an empty object, so every lookup simply misses.
    return info && info->is_object() ? *info : nlohmann::ordered_json::object();
}

std::optional<std::string> AppBundle::infoString(const std::string& key) const {
    auto info = infoDictionary();
    auto it = info.find(key);
    // A value that is not a string, such as a number or a dict, counts as absent.
    if (it == info.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::vector<ExtensionBundle> AppBundle::extensions(const std::string& pointIdentifier) const {
    std::vector<ExtensionBundle> found;
    std::error_code ec;
    // With the error_code overload, a missing PlugIns folder yields no entries instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(directory_ / "PlugIns", ec)) {
        if (!entry.is_directory(ec) || entry.path().extension() != ".appex") continue;
        auto info = readPropertyList(entry.path() / "Info.plist");
        if (!info || !info->is_object()) continue;
        auto point = info->value("/NSExtension/NSExtensionPointIdentifier"_json_pointer, std::string());
        auto executable = info->value("CFBundleExecutable", std::string());
        // Missing keys read as empty strings. An executable name holding a slash is skipped, so
        // the executable path stays inside its .appex folder.
        if (point != pointIdentifier || executable.empty() || executable.find('/') != std::string::npos) continue;
        found.push_back({entry.path(), entry.path() / executable, point});
    }
    // Sorting by path gives a fixed order, whatever order the directory iterator produced.
    std::sort(found.begin(), found.end(),
              [](const ExtensionBundle& a, const ExtensionBundle& b) { return a.directory < b.directory; });
    return found;
}

}  // namespace platform
