/*
 * Maps Dropbox-style paths onto the files under the catalog root and builds their FileMetadata.
 * lookup() resolves "id:" paths by hashing every file's lower-cased path. It resolves "/" paths
 * component by component, trying the exact name first and then a case-insensitive scan, and checks
 * that each step stays under the canonical root. fill() then stats the file, and metadata() turns
 * the result into JSON, caching content hashes by absolute path, size and modification time under
 * hashMutex_. Ids and revs come from contentHash over fixed prefixes, so they stay the same for a
 * given path and file state.
 */
#include "tools/catalog-server/CatalogTree.h"

#include <sys/stat.h>

#include <ctime>
#include <vector>

#include "tools/catalog-server/ContentHash.h"

namespace catalogserver {

namespace fs = std::filesystem;

// Any value not matched below, such as none, maps to "other".
const char* lookupErrorTag(LookupError error) {
    switch (error) {
    case LookupError::malformedPath: return "malformed_path";
    case LookupError::notFound: return "not_found";
    case LookupError::notFile: return "not_file";
    case LookupError::none: break;
    }
    return "other";
}

namespace {

// Only simple one-to-one mappings are handled. ASCII, Latin-1, Greek and Cyrillic capitals sit 32
// below their lower case (80 for 0x400–0x40F). In Latin Extended-A, capitals alternate with lower
// case: the capital is on the even code point up to 0x137 and from 0x14A to 0x177, and on the odd
// one between those and from 0x179. Other code points come back unchanged.
char32_t lowerCodePoint(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool evenIsUpper = (c < 0x138) || (c > 0x149 && c < 0x178);
        if (evenIsUpper ? (c % 2 == 0) : (c % 2 == 1 && c != 0x178)) return c + 1;
    }
    return c;
}

// Encodes a code point in one to four bytes; for example, 0xE9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Formats Unix seconds as UTC ISO 8601; for example, 0 gives 1970-01-01T00:00:00Z.
std::string formatTime(std::int64_t seconds) {
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Skips the leading slash and splits on each following one: "/a/b" gives "a" and "b", while
// "/a//b" yields an empty component that lookup() rejects.
std::vector<std::string> splitComponents(const std::string& path) {
    std::vector<std::string> components;
    size_t start = 1;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        components.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return components;
}

std::string sha256Hex(const std::string& text) {
    return contentHash(text);  // one block: SHA-256 of SHA-256, stable and well mixed
}

}  // namespace

// Decodes each UTF-8 sequence by its lead byte, lowers the code point and re-encodes it. For
// example, "É" is 0xC3 0x89: 0xC3 >> 5 is 6, so the length is 2 and c = 0xC3 & 0x1F = 0x03. Then
// (0x03 << 6) | 0x09 = 0xC9, which is lowered to 0xE9 and written back as 0xC3 0xA9.
std::string lowerCasePath(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
        // Lead bytes 0x80–0xBF and 0xF8–0xFF give length 0, as does a sequence cut off at the end
        // of the text.
        if (length == 0 || i + length > text.size()) {
            out.push_back(text[i++]);  // not UTF-8: kept as it is
            continue;
        }
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        appendUtf8(out, lowerCodePoint(c));
        i += length;
    }
    return out;
}

// When the root cannot be canonicalised, a lexically normalised root is used instead, and
// insideRoot compares against that.
CatalogTree::CatalogTree(fs::path root) : root_(std::move(root)) {
    std::error_code error;
    canonicalRoot_ = fs::weakly_canonical(root_, error);
    if (error) canonicalRoot_ = root_.lexically_normal();
}

// canonical() follows symlinks and fails on a missing target, so a dangling link is rejected, and
// so is one leading out of the root: a link to /etc under root /srv/cat gives the relative path
// ../../etc.
bool CatalogTree::insideRoot(const fs::path& absolute) const {
    std::error_code error;
    auto canonical = fs::canonical(absolute, error);
    if (error) return false;
    auto relative = canonical.lexically_relative(canonicalRoot_);
    return !relative.empty() && *relative.begin() != "..";
}

bool CatalogTree::fill(const fs::path& absolute, const std::string& pathDisplay, CatalogFile& out) const {
    struct stat info {};
    // stat follows symlinks, and anything but a regular file fails, including a file removed since
    // lookup.
    if (::stat(absolute.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    out.absolute = absolute;
    out.name = absolute.filename().string();
    out.pathDisplay = pathDisplay;
    out.pathLower = lowerCasePath(pathDisplay);
    out.size = static_cast<std::uint64_t>(info.st_size);
    out.modifiedSeconds = info.st_mtim.tv_sec;
    out.modifiedNanoseconds = info.st_mtim.tv_nsec;
    return true;
}

LookupError CatalogTree::lookup(const std::string& path, CatalogFile& out) const {
    // An id: path is matched by hashing each regular file's lower-cased display path until one
    // equals it, so each lookup walks the tree until a match. Symlinks are skipped, and an
    // iteration error ends the search as not_found.
    if (path.rfind("id:", 0) == 0) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
            if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
            std::string display = "/" + it->path().lexically_relative(root_).generic_string();
            if (fileId(lowerCasePath(display)) == path)
                return fill(it->path(), display, out) ? LookupError::none : LookupError::notFound;
        }
        return LookupError::notFound;
    }
    // Forms such as "rev:" or "ns:" land here as not_found, and the root itself counts as a
    // folder.
    if (path.empty() || path[0] != '/') return LookupError::notFound;
    if (path == "/") return LookupError::notFile;
    if (path.back() == '/' || path.find('\0') != std::string::npos) return LookupError::malformedPath;

    fs::path current = root_;
    std::string display;
    auto components = splitComponents(path);
    for (size_t index = 0; index < components.size(); ++index) {
        const auto& component = components[index];
        if (component.empty() || component == "." || component == "..") return LookupError::malformedPath;
        std::error_code error;
        fs::path next = current / component;
        // symlink_status makes a symlink count as present even when its target is missing;
        // insideRoot then rejects it.
        if (!fs::exists(fs::symlink_status(next, error))) {
            next.clear();
            auto wanted = lowerCasePath(component);
            // With no exact match, the first entry in directory order whose lower-cased name
            // matches wins.
            for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
                if (lowerCasePath(it->path().filename().string()) == wanted) {
                    next = it->path();
                    break;
                }
            }
            if (next.empty()) return LookupError::notFound;
        }
        if (!insideRoot(next)) return LookupError::notFound;
        // display takes the on-disk spelling, so a request for "/MODS/summer.png" is shown with
        // the names as they are stored.
        display += "/" + next.filename().string();
        bool last = index + 1 == components.size();
        bool directory = fs::is_directory(next, error);
        // A file in the middle of the path gives not_found, and a folder at its end gives
        // not_file.
        if (!last && !directory) return LookupError::notFound;
        if (last && directory) return LookupError::notFile;
        current = next;
    }
    return fill(current, display, out) ? LookupError::none : LookupError::notFound;
}

// Each of the first 22 digest bytes picks one of 64 characters: hex "41" is 65, and 65 % 64 = 1
// gives 'B'. The result is "id:" plus 22 characters.
std::string CatalogTree::fileId(const std::string& pathLower) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    auto digest = sha256Hex("id" + pathLower);
    std::string id = "id:";
    for (size_t i = 0; i < 22; ++i) id.push_back(alphabet[std::stoi(digest.substr(i * 2, 2), nullptr, 16) % 64]);
    return id;
}

// Any change to the path, size or modification time changes the rev. It is "0" followed by the
// first 14 hex digits, 15 characters in all.
std::string CatalogTree::rev(const CatalogFile& file) const {
    auto digest = sha256Hex("rev" + file.pathLower + ":" + std::to_string(file.size) + ":" +
                            std::to_string(file.modifiedSeconds) + "." + std::to_string(file.modifiedNanoseconds));
    return "0" + digest.substr(0, 14);
}

std::optional<nlohmann::ordered_json> CatalogTree::metadata(const CatalogFile& file) const {
    std::string hash;
    {
        std::lock_guard lock(hashMutex_);
        auto it = hashes_.find(file.absolute.string());
        // A cached hash is used only while the size and both time parts still match. Otherwise the
        // file is hashed again outside the lock, so two threads may both hash it, and the later
        // write stays.
        if (it != hashes_.end() && it->second.size == file.size && it->second.seconds == file.modifiedSeconds &&
            it->second.nanoseconds == file.modifiedNanoseconds)
            hash = it->second.hash;
    }
    if (hash.empty()) {
        auto computed = contentHashOfFile(file.absolute);
        if (!computed) return std::nullopt;
        hash = *computed;
        std::lock_guard lock(hashMutex_);
        hashes_[file.absolute.string()] = {file.size, file.modifiedSeconds, file.modifiedNanoseconds, hash};
    }
    auto modified = formatTime(file.modifiedSeconds);
    nlohmann::ordered_json metadata;
    metadata["name"] = file.name;
    metadata["path_lower"] = file.pathLower;
    metadata["path_display"] = file.pathDisplay;
    metadata["id"] = fileId(file.pathLower);
    // Both times are the file's modification time.
    metadata["client_modified"] = modified;
    metadata["server_modified"] = modified;
    metadata["rev"] = rev(file);
    metadata["size"] = file.size;
    metadata["is_downloadable"] = true;
    metadata["content_hash"] = hash;
    return metadata;
}

}  // namespace catalogserver
