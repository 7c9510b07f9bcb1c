/*
 * Builds SQLite statement text from an object class schema: table creation, the expected column
 * shape, selects, inserts and updates. Every class and property name passes through quoted(),
 * which aborts on anything but ASCII letters, digits and underscore, so wrapping a name in double
 * quotes needs no escaping. In every select, column i + 1 is property i, and in an insert,
 * parameter i + 1 is property i.
 */
#include "platform/objectdb/SchemaSql.h"

#include <cstdlib>

#include "platform/foundation/Log.h"

namespace platform {

namespace {
const char* columnType(PropertyType type) {
    switch (type) {
    case PropertyType::string: return "TEXT";
    case PropertyType::boolean: return "INTEGER";
    case PropertyType::integer: return "INTEGER";
    case PropertyType::data: return "BLOB";
    }
    // Reached only when the type holds a value outside the enumerators.
    return "BLOB";
}
const char* defaultValue(PropertyType type) {
    switch (type) {
    case PropertyType::string: return "''";
    case PropertyType::data: return "X''";
    // Booleans and integers default to 0.
    default: return "0";
    }
}
}  // namespace

std::string quoted(const std::string& identifier) {
    for (char c : identifier) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            // Schemas are program constants; a bad name is a defect of the program.
            log("Object database: invalid class or property name in a schema: " + identifier);
            // Aborting rather than returning means no statement is ever built from an unchecked
            // name.
            std::abort();
        }
    }
    return "\"" + identifier + "\"";
}

std::size_t ObjectClassSchema::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (properties[i].name == name) return i;
    return properties.size();
}

std::string createTableSql(const ObjectClassSchema& schema) {
    // An INTEGER PRIMARY KEY column becomes the table's rowid, which SQLite assigns on insert
    // because insertSql never lists it.
    std::string sql = "CREATE TABLE " + quoted(schema.className) + " (" + quoted(kOrderColumn) + " INTEGER PRIMARY KEY";
    for (std::size_t i = 0; i < schema.properties.size(); ++i) {
        const ObjectProperty& p = schema.properties[i];
        sql += ", " + quoted(p.name) + " " + columnType(p.type);
        // The primary key gets NOT NULL UNIQUE and no default. Other required properties get NOT
        // NULL with a type default. Optional properties accept NULL, which readers see as absent.
        if (i == schema.primaryKeyIndex)
            sql += " NOT NULL UNIQUE";
        else if (p.optionality == ObjectProperty::Optionality::required)
            sql += std::string(" NOT NULL DEFAULT ") + defaultValue(p.type);
    }
    return sql + ")";
}

std::string expectedTableShape(const ObjectClassSchema& schema) {
    std::string shape = std::string(kOrderColumn) + " INTEGER";
    // Names are unquoted and joined by commas without spaces. Properties id (string) and n
    // (integer) give "_order INTEGER,id TEXT,n INTEGER".
    for (const ObjectProperty& p : schema.properties) shape += "," + p.name + " " + columnType(p.type);
    return shape;
}

std::string selectSql(const ObjectClassSchema& schema) { return selectSql(schema, 0); }

std::string selectSql(const ObjectClassSchema& schema, std::uint64_t skippedProperties) {
    std::string sql = "SELECT " + quoted(kOrderColumn);
    for (std::size_t i = 0; i < schema.properties.size(); ++i) {
        // Only bits 0 to 63 can be tested, so properties from index 64 on are always selected.
        // Selecting NULL keeps every column in its position, so reader indexes stay the same and
        // skipped properties read as absent.
        const bool skipped = i < 64 && (skippedProperties >> i & 1) != 0;
        sql += skipped ? ", NULL" : ", " + quoted(schema.properties[i].name);
    }
    return sql + " FROM " + quoted(schema.className);
}

std::string insertSql(const ObjectClassSchema& schema) {
    std::string columns, parameters;
    for (std::size_t i = 0; i < schema.properties.size(); ++i) {
        if (i) columns += ", ", parameters += ", ";
        columns += quoted(schema.properties[i].name);
        parameters += "?" + std::to_string(i + 1);
    }
    // On a duplicate primary key the insert changes no row instead of failing the statement.
    return "INSERT INTO " + quoted(schema.className) + " (" + columns + ") VALUES (" + parameters + ") ON CONFLICT(" +
           quoted(schema.properties[schema.primaryKeyIndex].name) + ") DO NOTHING";
}

std::string updateSql(const ObjectClassSchema& schema, std::uint64_t mask) {
    std::string sql = "UPDATE " + quoted(schema.className) + " SET ";
    int parameter = 1;
    for (std::size_t i = 0; i < schema.properties.size() && i < 64; ++i) {
        if (!(mask & (std::uint64_t{1} << i))) continue;
        if (parameter > 1) sql += ", ";
        sql += quoted(schema.properties[i].name) + " = ?" + std::to_string(parameter++);
    }
    // The key parameter follows the assigned ones. For properties a, b, c with key a, mask 0b101
    // gives SET "a" = ?1, "c" = ?2 WHERE "a" = ?3.
    return sql + " WHERE " + quoted(schema.properties[schema.primaryKeyIndex].name) + " = ?" +
           std::to_string(parameter);
}

}  // namespace platform
