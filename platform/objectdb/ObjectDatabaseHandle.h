#pragma once
// ObjectDatabaseHandle: one operation's access to an ObjectDatabase, used on one thread and
// dropped at the end of the operation (move-only; the pooled connection goes back on drop).
//
// Reads outside write() see the state committed when the statement starts. Writes happen only
// inside write(): add() inserts (never replaces), update() overwrites chosen properties of the
// object with a primary key. Inside write() reads see the transaction's own changes.
// On an unavailable database every read finds nothing and write() runs nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/objectdb/ObjectReader.h"
#include "platform/objectdb/ObjectSchema.h"
#include "platform/objectdb/Predicate.h"

namespace platform {

class ObjectDatabase;
class ObjectDatabaseConnection;

class ObjectDatabaseHandle {
public:
    ObjectDatabaseHandle(ObjectDatabaseHandle&&) noexcept;
    ObjectDatabaseHandle& operator=(ObjectDatabaseHandle&&) = delete;
    ~ObjectDatabaseHandle();

    // Calls `visit` for every object of the class in store order (order of first addition).
    void enumerateObjects(const ObjectClassSchema& schema, const std::function<void(const ObjectReader&)>& visit);
    // The same, without reading the properties whose bits are set in `skippedProperties` (at most
    // 48 properties): the reader finds them absent. A listing that leaves out large values (bytes)
    // reads only the start of each stored object.
    void enumerateObjects(const ObjectClassSchema& schema, std::uint64_t skippedProperties,
                          const std::function<void(const ObjectReader&)>& visit);
    // Calls `visit` for the first object (in store order) matching `predicate`; false if none.
    bool firstObject(const ObjectClassSchema& schema, const Predicate& predicate,
                     const std::function<void(const ObjectReader&)>& visit);
    // True when an object with this primary key is stored (or added in this transaction).
    bool containsObject(const ObjectClassSchema& schema, std::string_view primaryKey);
    std::size_t countObjects(const ObjectClassSchema& schema);
    // True when at least one object of the class is stored (reads one object at most).
    bool hasObjects(const ObjectClassSchema& schema);

    // Runs `block` in one write transaction and commits. A busy database is waited for; other
    // failures of a statement or of the commit roll the transaction back and run it again, a few
    // times, before it is dropped with a log line. `block` must therefore be repeatable, and must
    // not begin a write through another handle (that is refused with a log line: it would deadlock).
    // True when the transaction was committed.
    bool write(const std::function<void()>& block);

    // Inside write(): inserts a new object; `values` in property order. False (nothing written)
    // when the primary key is already stored.
    bool add(const ObjectClassSchema& schema, ValueRefs values);
    // Inside write(): overwrites the properties at `propertyIndexes` (at most 64 properties) of the
    // object with `primaryKey`, in the given order, with `values`. False when there is no such object.
    bool update(const ObjectClassSchema& schema, std::string_view primaryKey,
                std::span<const std::size_t> propertyIndexes, ValueRefs values);

private:
    friend class ObjectDatabase;
    ObjectDatabaseHandle(std::shared_ptr<ObjectDatabase> database,
                         std::unique_ptr<ObjectDatabaseConnection> connection);
    std::size_t classIndexOrLog(const ObjectClassSchema& schema) const;

    std::shared_ptr<ObjectDatabase> database_;
    std::unique_ptr<ObjectDatabaseConnection> connection_;  // null on an unavailable database
    bool inWrite_ = false;
    bool writeFailed_ = false;
};

}  // namespace platform
