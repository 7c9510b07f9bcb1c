/*
 * Reads one column of the SQLite statement's current result row per call. Property i is read from
 * column i + 1, because column 0 holds the order column. Conversions are SQLite's own.
 */
#include "platform/objectdb/ObjectReader.h"

#include <sqlite3.h>

namespace platform {

// Column 0 of every object query is the order column; properties follow.
std::string_view ObjectReader::stringView(std::size_t property) const {
    int column = static_cast<int>(property) + 1;
    const unsigned char* text = sqlite3_column_text(statement_, column);
    // A NULL column gives no text pointer, so an absent string reads as an empty view. Use
    // isAbsent() to tell it apart from a stored empty string.
    if (!text) return {};
    // The length comes from sqlite3_column_bytes after the text call, so the view spans the stored
    // length and does not rely on the terminator.
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

bool ObjectReader::boolean(std::size_t property) const {
    // NULL converts to 0, so an absent Boolean reads as false.
    return sqlite3_column_int64(statement_, static_cast<int>(property) + 1) != 0;
}

std::int64_t ObjectReader::integer(std::size_t property) const {
    return sqlite3_column_int64(statement_, static_cast<int>(property) + 1);
}

bool ObjectReader::isAbsent(std::size_t property) const {
    return sqlite3_column_type(statement_, static_cast<int>(property) + 1) == SQLITE_NULL;
}

std::optional<Data> ObjectReader::data(std::size_t property) const {
    int column = static_cast<int>(property) + 1;
    // The type is checked first because a zero-length blob also yields a null pointer. In that
    // case size is 0, the range is empty and the result is an empty Data.
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    int size = sqlite3_column_bytes(statement_, column);
    return Data(Bytes(bytes, bytes + size));
}

}  // namespace platform
