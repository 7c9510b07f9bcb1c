#include "platform/objectdb/ObjectDatabaseConnection.h"

#include "platform/foundation/Log.h"

namespace platform {

namespace {
// Long enough for another process's merge; the write loop retries after it anyway.
constexpr int kBusyTimeoutMilliseconds = 5000;
}  // namespace

std::unique_ptr<ObjectDatabaseConnection> ObjectDatabaseConnection::open(const std::filesystem::path& fileURL,
                                                                         std::string& error) {
    sqlite3* db = nullptr;
    // NOMUTEX: a connection is used by one thread at a time (the pool hands it over under a lock).
    int rc = sqlite3_open_v2(fileURL.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
    std::unique_ptr<ObjectDatabaseConnection> connection(new ObjectDatabaseConnection(db));
    // journal_mode reads the file: a file that is no database fails here.
    const char* setup =
        "PRAGMA journal_mode = WAL;"
        "PRAGMA synchronous = FULL;";
    if (connection->execute(setup) != SQLITE_OK) {
        error = connection->lastError();
        return nullptr;
    }
    return connection;
}

ObjectDatabaseConnection::~ObjectDatabaseConnection() {
    for (auto& [key, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

int ObjectDatabaseConnection::execute(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

std::string ObjectDatabaseConnection::lastError() const {
    return std::string(sqlite3_errmsg(db_)) + " (code " + std::to_string(sqlite3_extended_errcode(db_)) + ")";
}

sqlite3_stmt* ObjectDatabaseConnection::prepare(std::uint64_t key, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        log("Object database: cannot prepare a statement: " + lastError());
        return nullptr;
    }
    statements_.emplace(key, statement);
    return statement;
}

}  // namespace platform
