#pragma once
// Internal to platform/objectdb: the SQL text made from a class schema. Only names from the
// program's own schemas reach it (checked to be plain identifiers); values are always bound.
#include <cstdint>
#include <string>

#include "platform/objectdb/ObjectSchema.h"

namespace platform {

// Every class table starts with this rowid column; its order is the order of first addition.
inline constexpr const char* kOrderColumn = "_order";

std::string createTableSql(const ObjectClassSchema& schema);
// What tableShape() in ObjectDatabase.cpp reads back for a table made by createTableSql.
std::string expectedTableShape(const ObjectClassSchema& schema);
std::string selectSql(const ObjectClassSchema& schema);  // all columns, no WHERE, no ORDER
// The same columns, with NULL in place of the properties whose bits are set in `skippedProperties`.
std::string selectSql(const ObjectClassSchema& schema, std::uint64_t skippedProperties);
std::string insertSql(const ObjectClassSchema& schema);
// UPDATE of the properties whose bits are set in `mask`, ascending, keyed by the primary key.
std::string updateSql(const ObjectClassSchema& schema, std::uint64_t mask);
std::string quoted(const std::string& identifier);

}  // namespace platform
