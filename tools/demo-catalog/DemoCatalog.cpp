/*
 * Turns the text generators, the preview painter and the archive writer into one folder per
 * category plus a servers folder under the output path. generateDemoCatalog first guards and
 * clears the output. Then, for each category, it draws items, writes content.json with that
 * category's wire keys, and calls writeItemFiles for the pictures and archives. The server list
 * and the marker file are written last. A master SeededRandom gives each category, and then the
 * servers, its own seed, so a change in one category's draws leaves the others' output unchanged.
 */
#include "tools/demo-catalog/DemoCatalog.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/data/ContentDocuments.h"
#include "app/data/EnhancementDetailScreenTypeEnum.h"
#include "tools/demo-catalog/ArchiveWriter.h"
#include "tools/demo-catalog/CatalogText.h"
#include "tools/demo-catalog/PreviewPainter.h"

namespace democatalog {

namespace {

namespace fs = std::filesystem;
using velmora::EnhancementDetailScreenTypeEnum;
using ordered_json = nlohmann::ordered_json;

constexpr const char* markerName = ".velmora-demo-catalog";
// These subfolders are removed before each run; other files directly in `out` stay.
const char* const ownedFolders[] = {"mods", "cars", "tracks", "maps", "servers"};

struct DocumentShape {
    const char* outer;
    const char* inner;
    velmora::ItemKeySet keys;
};

// Gives where the item list sits in a category's document and which keys name its fields. Cars go
// under "mods" then "cars", giving {"mods": {"cars": [...]}}. сartographic and any value outside
// the cases take the maps shape.
DocumentShape shapeOf(EnhancementDetailScreenTypeEnum category) {
    switch (category) {
    case EnhancementDetailScreenTypeEnum::mops: return {"mods", "mods", velmora::MopssesCodingCustomKeys};
    case EnhancementDetailScreenTypeEnum::cars: return {"mods", "cars", velmora::NewCarableCodinkKey};
    case EnhancementDetailScreenTypeEnum::tracks: return {"tracks", "tracks", velmora::TracksKeyForDecodable};
    case EnhancementDetailScreenTypeEnum::сartographic: break;
    }
    return {"maps", "maps", velmora::CodingMapsCustomKey};
}

// Binary mode keeps the bytes unchanged on every platform, and truncation leaves no tail of a
// longer earlier file.
bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A second name for `from`: a hard link, else a copy.
bool linkOrCopy(const fs::path& from, const fs::path& to) {
    std::error_code code;
    // The error-code overload reports a failed link without throwing, for example across file
    // systems, and the copy is the fallback.
    fs::create_hard_link(from, to, code);
    if (!code) return true;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, code);
}

// Turns the string_view key constants into the std::string keys used to index the JSON objects.
std::string key(std::string_view name) { return std::string(name); }

// The '=' underline has one character per byte of the title, e.g. 13 for "Eldor Circuit".
std::string readme(const DemoItem& item, std::string_view category) {
    return item.title + "\n" + std::string(item.title.size(), '=') + "\n\n" + item.description +
           "\n\nCategory: " + std::string(category) +
           "\nInstall: unpack this archive into the simulator's content folder and restart the game.\n";
}

// Draws six values per archive: the version digit, then one value from 100 to 999 for each of the
// five names, in that order.
std::string dataFile(const DemoItem& item, std::string_view category, SeededRandom& random) {
    std::string text =
        "[" + std::string(category) + "]\nid=" + item.slug + "\nversion=1." + std::to_string(random.range(0, 9)) + "\n";
    for (const char* name : {"grip", "mass", "power", "downforce", "wear"})
        text += std::string(name) + "=" + std::to_string(random.range(100, 999)) + "\n";
    return text;
}

bool writeItemFiles(const fs::path& folder, std::string_view category, const std::vector<DemoItem>& items,
                    const GeneratorOptions& options, std::uint64_t seed, std::string& error) {
    std::string caption;
    for (char c : category) caption.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    PreviewPainter painter;
    // A distinctPictures at or above the item count paints every picture.
    const size_t painted = options.distinctPictures > 0 ? static_cast<size_t>(options.distinctPictures) : items.size();
    for (size_t index = 0; index < items.size(); ++index) {
        const auto& item = items[index];
        // Each item's random source depends only on the category seed and the item's index, so its
        // picture seed and data values do not depend on what earlier items drew.
        SeededRandom random(seed ^ (0x51ED270B27AB1ULL * (index + 1)));
        const auto picture = folder / (item.slug + ".png");
        if (index < painted) {
            PreviewRequest request{item.title, caption, random.next(), options.pictureWidth, options.pictureHeight};
            auto png = painter.paintPng(request);
            if (png.empty() || !writeFile(picture, png)) {
                error = "cannot write the picture of " + item.slug;
                return false;
            }
        } else {
            random.next();  // the same draws as a painted picture takes
            // Reuses the picture of item index % painted; with 3 painted, item 7 gets item 1's
            // file.
            if (!linkOrCopy(folder / (items[index % painted].slug + ".png"), picture)) {
                error = "cannot write the picture of " + item.slug;
                return false;
            }
        }
        auto zip = makeZip({{item.slug + "/readme.txt", readme(item, category)},
                            {item.slug + "/" + std::string(category) + ".ini", dataFile(item, category, random)}});
        if (zip.empty() || !writeFile(folder / (item.slug + ".zip"), zip)) {
            error = "cannot write the archive of " + item.slug;
            return false;
        }
    }
    return true;
}

}  // namespace

GenerationResult generateDemoCatalog(const fs::path& out, const GeneratorOptions& options) {
    GenerationResult result;
    std::error_code code;
    // The error-code overloads do not throw, and a failed check reads as false.
    if (fs::exists(out, code) && !fs::is_empty(out, code) && !fs::exists(out / markerName, code)) {
        result.error = out.string() + " is not empty and was not made by this generator";
        return result;
    }
    for (const char* folder : ownedFolders) fs::remove_all(out / folder, code);
    fs::create_directories(out, code);

    SeededRandom master(options.seed);
    for (auto category : velmora::allCategories) {
        auto ordinal = static_cast<int>(category);
        auto name = velmora::categoryName(category);
        SeededRandom random(master.next());
        // The count is drawn even when options.items overrides it, so setting items does not shift
        // the draws that follow.
        const int count = random.range(options.minItems, options.maxItems);
        auto items = makeItems(category, options.items > 0 ? options.items : count, random);

        auto folder = out / std::string(name);
        fs::create_directories(folder, code);
        auto shape = shapeOf(category);
        // ordered_json keeps insertion order, so each element's fields always come out as image,
        // title, description, file, isLastAdded.
        ordered_json list = ordered_json::array();
        for (const auto& item : items) {
            ordered_json element;
            element[key(shape.keys.image)] = item.slug + ".png";
            element[key(shape.keys.title)] = item.title;
            element[key(shape.keys.description)] = item.description;
            element[key(shape.keys.file)] = item.slug + ".zip";
            element[key(velmora::ItemKeySet::isLastAdded)] = item.isLastAdded;
            list.push_back(std::move(element));
        }
        ordered_json document;
        document[shape.outer][shape.inner] = std::move(list);
        if (!writeFile(folder / "content.json", document.dump(2) + "\n")) {
            result.error = "cannot write " + (folder / "content.json").string();
            return result;
        }
        // The file seed is drawn from the category's source after makeItems has used it.
        if (!writeItemFiles(folder, name, items, options, random.next(), result.error)) return result;
        result.items[ordinal] = static_cast<int>(items.size());
    }

    SeededRandom serverRandom(master.next());
    auto servers = makeServers(serverRandom.range(options.minServers, options.maxServers), serverRandom);
    ordered_json list = ordered_json::array();
    for (const auto& server : servers) {
        ordered_json element;
        element[key(velmora::ServerEntityKeys::title)] = server.title;
        element[key(velmora::ServerEntityKeys::region)] = server.region;
        element[key(velmora::ServerEntityKeys::ip)] = server.ip;
        list.push_back(std::move(element));
    }
    ordered_json document;
    document["characters"]["servers"] = std::move(list);
    fs::create_directories(out / "servers", code);
    if (!writeFile(out / "servers" / "content.json", document.dump(2) + "\n") ||
        !writeFile(out / markerName, "seed " + std::to_string(options.seed) + "\n")) {
        result.error = "cannot write into " + out.string();
        return result;
    }
    result.servers = static_cast<int>(servers.size());
    result.ok = true;
    return result;
}

}  // namespace democatalog
