/*
 * Carries out one operation on the object database through a connection borrowed from the pool.
 * Reads and writes use prepared statements cached on the connection under a key built from class
 * index, operation and a detail value, so each distinct query is prepared once per connection. add
 * and update work only inside write(), which holds the database's write mutex, begins an IMMEDIATE
 * transaction, runs the caller's block and commits. Any failing statement inside sets
 * writeFailed_, and the whole transaction is then rolled back and rerun, up to three runs in all.
 * The destructor gives the connection back to the pool.
 */
#include "platform/objectdb/ObjectDatabaseHandle.h"

#include <bit>
#include <chrono>
#include <thread>

#include <sqlite3.h>

#include "platform/foundation/Log.h"
#include "platform/objectdb/ObjectDatabase.h"
#include "platform/objectdb/ObjectDatabaseConnection.h"
#include "platform/objectdb/SchemaSql.h"

namespace platform {

namespace {

// A failing write transaction is run this many times in all before it is dropped.
constexpr int kWriteAttempts = 3;

// Each value fills the operation byte of a statement key. begin, commit and rollback are keyed
// under the class byte 0xff rather than a real class index.
enum Operation : std::uint64_t {
    selectAll = 1,
    selectWhere,
    containsKey,
    countAll,
    anyObject,
    insertObject,
    updateObject,
    begin,
    commit,
    rollback
};

// Example: class 2, updateObject (7) and mask 0b101 give (2 << 56) | (7 << 48) | 5. Detail bits
// above 47 are dropped, which is why callers limit property masks to 48 bits.
std::uint64_t statementKey(std::size_t classIndex, Operation operation, std::uint64_t detail = 0) {
    // 8 bits of class, 8 of operation, 48 of detail (a property index or an update mask).
    return (std::uint64_t(classIndex) << 56) | (std::uint64_t(operation) << 48) |
           (detail & ((std::uint64_t{1} << 48) - 1));
}

// Binds with SQLITE_STATIC, so SQLite does not copy. The viewed text or bytes must stay alive
// until the statement is reset, which StatementScope does at the end of each caller's scope.
int bindValue(sqlite3_stmt* statement, int position, const ValueRef& value) {
    return std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return sqlite3_bind_null(statement, position);
            } else if constexpr (std::is_same_v<T, std::string_view>) {
                // A null pointer would bind NULL; an empty string stays an empty string.
                return sqlite3_bind_text64(statement, position, v.data() ? v.data() : "", v.size(), SQLITE_STATIC,
                                           SQLITE_UTF8);
            } else if constexpr (std::is_same_v<T, bool>) {
                return sqlite3_bind_int(statement, position, v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return sqlite3_bind_int64(statement, position, v);
            } else {
                // An empty byte value may have a null data pointer, which would bind NULL; a
                // zero-length blob keeps it distinct from a missing value.
                if (v.empty()) return sqlite3_bind_zeroblob(statement, position, 0);
                return sqlite3_bind_blob64(statement, position, v.data(), v.size(), SQLITE_STATIC);
            }
        },
        value);
}

// Write transactions open on this thread (through any handle of any database in this process).
thread_local int openWritesOnThisThread = 0;

// Compares primary codes, so extended variants such as a busy snapshot also count as busy.
bool isBusy(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

}  // namespace

ObjectDatabaseHandle::ObjectDatabaseHandle(std::shared_ptr<ObjectDatabase> database,
                                           std::unique_ptr<ObjectDatabaseConnection> connection)
    : database_(std::move(database)), connection_(std::move(connection)) {}

// The moved-from handle is left with a null connection, so its destructor returns nothing to the
// pool.
ObjectDatabaseHandle::ObjectDatabaseHandle(ObjectDatabaseHandle&& other) noexcept
    : database_(std::move(other.database_)), connection_(std::move(other.connection_)) {}

// The handle's shared_ptr keeps the database alive until here, so the connection always has a pool
// to go back to.
ObjectDatabaseHandle::~ObjectDatabaseHandle() {
    if (connection_ && database_) database_->returnConnection(std::move(connection_));
}

// Logs on every call with an unknown class; SIZE_MAX tells the caller to do nothing.
std::size_t ObjectDatabaseHandle::classIndexOrLog(const ObjectClassSchema& schema) const {
    std::size_t index = database_->classIndex(schema);
    if (index == SIZE_MAX)
        log("Object database: class " + schema.className + " is not in this database's configuration");
    return index;
}

void ObjectDatabaseHandle::enumerateObjects(const ObjectClassSchema& schema,
                                            const std::function<void(const ObjectReader&)>& visit) {
    enumerateObjects(schema, 0, visit);
}

// skippedProperties is masked to the key's 48 detail bits, so each distinct skip mask caches its
// own SELECT. Rows come in kOrderColumn order. The single reader wraps the statement and is reused
// for every row, so what it exposes is valid only during visit. A read that fails inside a write
// transaction marks that transaction failed.
void ObjectDatabaseHandle::enumerateObjects(const ObjectClassSchema& schema, std::uint64_t skippedProperties,
                                            const std::function<void(const ObjectReader&)>& visit) {
    if (!connection_) return;
    std::size_t index = classIndexOrLog(schema);
    if (index == SIZE_MAX) return;
    skippedProperties &= (std::uint64_t{1} << 48) - 1;
    StatementScope statement(connection_->statement(statementKey(index, selectAll, skippedProperties), [&] {
        return selectSql(schema, skippedProperties) + " ORDER BY " + quoted(kOrderColumn);
    }));
    if (!statement) return;
    ObjectReader reader(statement.get());
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) visit(reader);
    if (rc != SQLITE_DONE) {
        log("Object database: reading " + schema.className + " failed: " + connection_->lastError());
        if (inWrite_) writeFailed_ = true;
    }
}

bool ObjectDatabaseHandle::firstObject(const ObjectClassSchema& schema, const Predicate& predicate,
                                       const std::function<void(const ObjectReader&)>& visit) {
    if (!connection_) return false;
    std::size_t index = classIndexOrLog(schema);
    if (index == SIZE_MAX) return false;
    // An invalid predicate, or a property index equal to the property count, is logged and gives
    // false without touching the database.
    std::size_t property = predicate.isValid() ? schema.indexOf(predicate.propertyName()) : schema.properties.size();
    if (property == schema.properties.size()) {
        log("Object database: unsupported predicate on " + schema.className);
        return false;
    }
    // Keyed by property index, so each queried property gets its own cached statement; the
    // argument is always bound as text.
    StatementScope statement(connection_->statement(statementKey(index, selectWhere, property), [&] {
        return selectSql(schema) + " WHERE " + quoted(schema.properties[property].name) + " = ?1 ORDER BY " +
               quoted(kOrderColumn) + " LIMIT 1";
    }));
    if (!statement) return false;
    const std::string& argument = predicate.argument();
    bindValue(statement.get(), 1, std::string_view(argument));
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
        visit(ObjectReader(statement.get()));
        return true;
    }
    // Only a real error is logged; SQLITE_DONE means no row matched.
    if (rc != SQLITE_DONE) {
        log("Object database: reading " + schema.className + " failed: " + connection_->lastError());
        if (inWrite_) writeFailed_ = true;
    }
    return false;
}

bool ObjectDatabaseHandle::containsObject(const ObjectClassSchema& schema, std::string_view primaryKey) {
    if (!connection_) return false;
    std::size_t index = classIndexOrLog(schema);
    if (index == SIZE_MAX) return false;
    // Looks the row up by the primary-key column. SQLITE_DONE means absent; any other code that is
    // not a row is an error.
    StatementScope statement(connection_->statement(statementKey(index, containsKey), [&] {
        return "SELECT 1 FROM " + quoted(schema.className) + " WHERE " +
               quoted(schema.properties[schema.primaryKeyIndex].name) + " = ?1";
    }));
    if (!statement) return false;
    bindValue(statement.get(), 1, primaryKey);
    int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        log("Object database: reading " + schema.className + " failed: " + connection_->lastError());
        if (inWrite_) writeFailed_ = true;
    }
    return rc == SQLITE_ROW;
}

std::size_t ObjectDatabaseHandle::countObjects(const ObjectClassSchema& schema) {
    if (!connection_) return 0;
    std::size_t index = classIndexOrLog(schema);
    if (index == SIZE_MAX) return 0;
    StatementScope statement(connection_->statement(
        statementKey(index, countAll), [&] { return "SELECT count(*) FROM " + quoted(schema.className); }));
    // Any failure, including a missing statement, reads as zero and is neither logged nor counted
    // against an open write transaction.
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return 0;
    return static_cast<std::size_t>(sqlite3_column_int64(statement.get(), 0));
}

bool ObjectDatabaseHandle::hasObjects(const ObjectClassSchema& schema) {
    if (!connection_) return false;
    std::size_t index = classIndexOrLog(schema);
    if (index == SIZE_MAX) return false;
    StatementScope statement(connection_->statement(
        statementKey(index, anyObject), [&] { return "SELECT 1 FROM " + quoted(schema.className) + " LIMIT 1"; }));
    if (!statement) return false;
    int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        log("Object database: reading " + schema.className + " failed: " + connection_->lastError());
        if (inWrite_) writeFailed_ = true;
    }
    return rc == SQLITE_ROW;
}

// Refused outside write() and after an earlier failure in the same transaction, which will be
// rolled back anyway. values bind by position, 1 to n, in property order. Returns true only when
// the statement changed a row.
bool ObjectDatabaseHandle::add(const ObjectClassSchema& schema, ValueRefs values) {
    if (!connection_ || !inWrite_ || writeFailed_) return false;
    std::size_t index = classIndexOrLog(schema);
    if (index == SIZE_MAX || values.size() != schema.properties.size()) return false;
    StatementScope statement(
        connection_->statement(statementKey(index, insertObject), [&] { return insertSql(schema); }));
    if (!statement) {
        writeFailed_ = true;
        return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i) bindValue(statement.get(), static_cast<int>(i + 1), values[i]);
    int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE) {
        log("Object database: adding to " + schema.className + " failed: " + connection_->lastError());
        writeFailed_ = true;
        return false;
    }
    return sqlite3_changes(connection_->db()) > 0;
}

bool ObjectDatabaseHandle::update(const ObjectClassSchema& schema, std::string_view primaryKey,
                                  std::span<const std::size_t> propertyIndexes, ValueRefs values) {
    if (!connection_ || !inWrite_ || writeFailed_) return false;
    std::size_t index = classIndexOrLog(schema);
    // An empty list or a count mismatch is refused before any statement is built.
    if (index == SIZE_MAX || propertyIndexes.size() != values.size() || propertyIndexes.empty()) return false;
    std::uint64_t mask = 0;
    for (std::size_t property : propertyIndexes) {
        // Properties at index 48 or above do not fit the 48-bit mask, and the primary key
        // identifies the row, so both are refused.
        if (property >= schema.properties.size() || property >= 48 || property == schema.primaryKeyIndex) return false;
        mask |= std::uint64_t{1} << property;
    }
    StatementScope statement(
        connection_->statement(statementKey(index, updateObject, mask), [&] { return updateSql(schema, mask); }));
    if (!statement) {
        writeFailed_ = true;
        return false;
    }
    for (std::size_t i = 0; i < propertyIndexes.size(); ++i) {
        // Parameters follow the ascending property order of the statement.
        int position = std::popcount(mask & ((std::uint64_t{1} << propertyIndexes[i]) - 1)) + 1;
        bindValue(statement.get(), position, values[i]);
    }
    bindValue(statement.get(), std::popcount(mask) + 1, primaryKey);
    int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE) {
        log("Object database: updating " + schema.className + " failed: " + connection_->lastError());
        writeFailed_ = true;
        return false;
    }
    return sqlite3_changes(connection_->db()) > 0;
}

// The block may run up to three times, once per attempt, so it must issue the same writes each
// time; nothing of a failed attempt remains.
bool ObjectDatabaseHandle::write(const std::function<void()>& block) {
    if (!connection_) return false;
    // A nested call on the same handle joins the open transaction. Its result reflects the
    // failures so far, and the outer call decides between commit and rollback.
    if (inWrite_) {  // already inside this handle's transaction
        block();
        return !writeFailed_;
    }
    // The counter spans all handles and databases on this thread; a second handle here would wait
    // on writeMutex_ or on a SQLite lock that this same thread holds.
    if (openWritesOnThisThread > 0) {
        // It would wait for the enclosing transaction, which waits for it: a defect of the caller.
        log("Object database: a write transaction cannot begin inside another one on the same thread; skipped it");
        return false;
    }
    // Counts up for the whole call, waits included, and back down on every return path.
    struct WriteScope {
        WriteScope() { ++openWritesOnThisThread; }
        ~WriteScope() { --openWritesOnThisThread; }
    } scope;
    auto run = [&](Operation operation, const char* sql) {
        StatementScope statement(
            connection_->statement(statementKey(0xff, operation), [&] { return std::string(sql); }));
        return statement ? sqlite3_step(statement.get()) : SQLITE_ERROR;
    };
    // Taken after the nesting checks, so a refused nested call never blocks.
    std::lock_guard lock(database_->writeMutex_);
    std::string failure;
    for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
        int rc;
        bool loggedWait = false;
        // Another process may hold the write lock longer than the busy timeout: keep waiting.
        while (isBusy(rc = run(begin, "BEGIN IMMEDIATE"))) {
            if (!loggedWait) log("Object database: the database is busy in another process; waiting");
            loggedWait = true;
        }
        if (rc != SQLITE_DONE) {
            failure = connection_->lastError();
        } else {
            inWrite_ = true;
            writeFailed_ = false;
            block();
            inWrite_ = false;
            if (!writeFailed_) {
                // COMMIT is repeated while busy, until it either succeeds or fails for another
                // reason.
                while (isBusy(rc = run(commit, "COMMIT"))) {}
                if (rc == SQLITE_DONE) {
                    // Stamped after the commit, so a reader that sees the new stamp also sees the
                    // committed data.
                    database_->stampChange();
                    return true;
                }
                failure = "commit failed: " + connection_->lastError();
            } else {
                failure = "a statement failed";
            }
            // A failed COMMIT or some errors may already have ended the transaction, so ROLLBACK
            // is sent only while one is still open.
            if (sqlite3_get_autocommit(connection_->db()) == 0) run(rollback, "ROLLBACK");
        }
        // Cleared so that the next attempt, or a later write on this handle, starts clean.
        writeFailed_ = false;
        if (attempt < kWriteAttempts) {
            log("Object database: write transaction on " + database_->configuration().fileURL.string() + " failed (" +
                failure + "); rolled back, trying again");
            // Pauses 20 ms after the first failure and 40 ms after the second; a third failure
            // ends the loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
        }
    }
    log("Object database: write transaction on " + database_->configuration().fileURL.string() + " failed " +
        std::to_string(kWriteAttempts) + " times (" + failure + "); dropped it, the stored state is unchanged");
    return false;
}

}  // namespace platform
