#pragma once
// Internal to platform/objectdb: one SQLite connection with its prepared statements. Owned by
// the ObjectDatabase's pool while idle and by one handle while in use; one thread at a time.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include <sqlite3.h>

namespace platform {

// A prepared statement that resets itself and clears its bindings when the scope ends.
class StatementScope {
public:
    explicit StatementScope(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementScope() {
        if (statement_) {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }
    }
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;
    sqlite3_stmt* get() const { return statement_; }
    explicit operator bool() const { return statement_ != nullptr; }

private:
    sqlite3_stmt* statement_;
};

class ObjectDatabaseConnection {
public:
    // Opens `fileURL` read-write (created when missing), WAL, full sync, busy timeout.
    // Null with `error` set when SQLite cannot open it.
    static std::unique_ptr<ObjectDatabaseConnection> open(const std::filesystem::path& fileURL, std::string& error);
    ~ObjectDatabaseConnection();
    ObjectDatabaseConnection(const ObjectDatabaseConnection&) = delete;
    ObjectDatabaseConnection& operator=(const ObjectDatabaseConnection&) = delete;

    sqlite3* db() const { return db_; }
    // The cached statement for `key`, prepared from `makeSql()` the first time. Null (and logged)
    // when preparing fails.
    template <class MakeSql>
    sqlite3_stmt* statement(std::uint64_t key, MakeSql&& makeSql) {
        auto found = statements_.find(key);
        if (found != statements_.end()) return found->second;
        return prepare(key, makeSql());
    }
    // Runs SQL without results; the SQLite result code.
    int execute(const char* sql);
    std::string lastError() const;

private:
    explicit ObjectDatabaseConnection(sqlite3* db) : db_(db) {}
    sqlite3_stmt* prepare(std::uint64_t key, const std::string& sql);

    sqlite3* db_;
    std::unordered_map<std::uint64_t, sqlite3_stmt*> statements_;
};

}  // namespace platform
