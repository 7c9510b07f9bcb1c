/*
 * Turns a document file into printed records. readFile loads bytes up to
 * maximumContentDocumentBytes, decodeDocument sends them to the item decoder or the server decoder
 * depending on whether the Kind has a category, and printRecords visits the resulting variant so
 * that each element picks its recordJson overload. kindNamed tests "servers" before the category
 * names, and databaseFolderExists checks a database path before any store is opened.
 */
#include "tools/catalog/CatalogKinds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"

namespace velmora::catalog {

// For a category the Kind's name is the view returned by categoryName, not the caller's argument.
std::optional<Kind> kindNamed(std::string_view name) {
    if (name == "servers") return Kind{std::nullopt, "servers"};
    if (auto category = categoryNamed(name)) return Kind{category, categoryName(*category)};
    return std::nullopt;
}

bool readFile(const std::string& path, std::string& bytes, std::string& problem) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // A failing fstat is not an error here; reading then proceeds as for a plain file.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        problem = path + " is a directory, not a document file";
        return false;
    }
    // Read in steps up to one byte past the limit: devices and pipes announce no size.
    bytes.clear();
    std::size_t size = 0;
    bool ok = true;
    try {
        for (;;) {
            // Reads never go past limit + 1 bytes in total: a file of exactly the limit reads
            // fully and ends on a read of 0, while one byte more brings size to limit + 1 and this
            // check then rejects it.
            if (size > maximumContentDocumentBytes) {
                problem = path + " is larger than " + std::to_string(maximumContentDocumentBytes) +
                          " bytes, the most a content document may hold";
                ok = false;
                break;
            }
            // At most 1 MiB per read; with 100 bytes left below limit + 1 the step is 100.
            const std::size_t step =
                std::min<std::size_t>(std::size_t{1} << 20, maximumContentDocumentBytes + 1 - size);
            bytes.resize(size + step);
            const ssize_t n = ::read(fd, bytes.data() + size, step);
            // An interrupted read is retried without moving size.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = "cannot read " + path + ": " + std::strerror(errno);
                ok = false;
                break;
            }
            if (n == 0) break;
            size += static_cast<std::size_t>(n);
        }
    } catch (const std::bad_alloc&) {
        problem = "not enough memory to read " + path;
        ok = false;
    }
    ::close(fd);
    if (!ok) {
        // On failure the partial content is dropped and its buffer released.
        bytes = std::string();
        return false;
    }
    // Trims the unused tail of the last step.
    bytes.resize(size);
    return true;
}

bool databaseFolderExists(const std::filesystem::path& database, std::string& problem) {
    const std::filesystem::path folder = database.parent_path();
    std::error_code ec;
    // An empty parent, as for a bare file name, means the current folder and passes; an error from
    // is_directory counts as a missing folder.
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) return true;
    problem = "cannot use the database " + database.string() + ": the folder " + folder.string() + " does not exist";
    return false;
}

std::variant<Records, DecodingError> decodeDocument(const Kind& kind, std::string_view bytes) {
    if (kind.category) {
        auto result = decodeItems(*kind.category, bytes);
        if (!result.ok()) return result.error();
        return Records(std::move(result).value());
    }
    auto result = decodeServers(bytes);
    if (!result.ok()) return result.error();
    return Records(std::move(result).value());
}

std::string recordJson(const MainStruct& item) {
    nlohmann::ordered_json json;
    json["id"] = item.id;
    json["image"] = item.image;
    json["title"] = item.title;
    json["description"] = item.description;
    json["file"] = item.file;
    json["isLastAdded"] = item.isLastAdded;
    // Absent optional members are written as null, so every line carries the same keys in the same
    // insertion order.
    json["isFavorite"] = item.isFavorite ? nlohmann::ordered_json(*item.isFavorite) : nlohmann::ordered_json(nullptr);
    json["imageData"] = item.imageData ? nlohmann::ordered_json(platform::base64Encode(item.imageData->span()))
                                       : nlohmann::ordered_json(nullptr);
    // Texts come from outside; keep invalid UTF-8 printable instead of throwing.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string recordJson(const ServerENT& server) {
    nlohmann::ordered_json json;
    json["id"] = server.id;
    json["title"] = server.title;
    json["region"] = server.region;
    json["ip"] = server.ip;
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void printRecords(const Records& records, std::ostream& out) {
    std::visit(
        [&](const auto& list) {
            for (const auto& record : list) out << recordJson(record) << '\n';
        },
        records);
}

}  // namespace velmora::catalog
