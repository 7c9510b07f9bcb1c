#pragma once
// What the catalog tool shares between its commands: the document kinds, reading a document
// file, decoding it with the app's own rules and printing records as JSON lines.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/data/ContentDocumentDecoder.h"
#include "app/data/EnhancementDetailScreenTypeEnum.h"

namespace velmora::catalog {

// mods, cars, tracks, maps or servers.
struct Kind {
    std::optional<EnhancementDetailScreenTypeEnum> category;  // nothing: the servers document
    std::string_view name;
};

std::optional<Kind> kindNamed(std::string_view name);
inline constexpr std::string_view kindNames = "mods, cars, tracks, maps, servers";

// The decoded records of one document: items of a category or servers.
using Records = std::variant<std::vector<MainStruct>, std::vector<ServerENT>>;

// Reads the document file `path` into `bytes`; false with `problem` set when it cannot: a
// missing file, a directory, a read error, or more than maximumContentDocumentBytes.
bool readFile(const std::string& path, std::string& bytes, std::string& problem);
// False with `problem` set when the folder that would hold `database` does not exist: a store
// given by the user is never made in folders made up on the way.
bool databaseFolderExists(const std::filesystem::path& database, std::string& problem);
// Decodes a document of `kind`; the error when it is rejected.
std::variant<Records, DecodingError> decodeDocument(const Kind& kind, std::string_view bytes);

// One JSON object per record and line: the record's members under their own names; an absent
// optional member is null, preview bytes are Base64.
void printRecords(const Records& records, std::ostream& out);
std::string recordJson(const MainStruct& item);
std::string recordJson(const ServerENT& server);

}  // namespace velmora::catalog
