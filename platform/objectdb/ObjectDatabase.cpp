#include "platform/objectdb/ObjectDatabase.h"

#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>

#include <sqlite3.h>

#include "platform/foundation/Log.h"
#include "platform/objectdb/ObjectDatabaseConnection.h"
#include "platform/objectdb/ObjectDatabaseHandle.h"
#include "platform/objectdb/SchemaSql.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Idle connections kept for reuse; more are opened when more threads work at once.
constexpr std::size_t kMaxIdleConnections = 8;

// unusableFile makes openFile move the file aside; failed leaves the file in place and the
// database unavailable.
enum class OpenOutcome { opened, unusableFile, failed };

// The result of one openAndPrepare call; connection stays set only when outcome is opened.
struct OpenAttempt {
    OpenOutcome outcome = OpenOutcome::failed;
    std::unique_ptr<ObjectDatabaseConnection> connection;
    std::string reason;
};

// The low byte of an extended result code is its primary code, so every SQLITE_CORRUPT or
// SQLITE_NOTADB variant counts as an unusable file, while I/O, full-disk or lock errors do not.
bool isUnusableFileCode(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// UTC time in the compact form YYYYMMDDTHHMMSSZ with one-second resolution, used to name
// moved-aside files.
std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

std::int64_t userVersion(ObjectDatabaseConnection& connection, int& rc) {
    sqlite3_stmt* statement = nullptr;
    rc = sqlite3_prepare_v2(connection.db(), "PRAGMA user_version", -1, &statement, nullptr);
    std::int64_t version = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            version = sqlite3_column_int64(statement, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return version;
}

// The columns of `table` as "name TYPE" pairs joined by ",", empty when the table is missing.
std::string tableShape(sqlite3* db, const std::string& table) {
    sqlite3_stmt* statement = nullptr;
    std::string shape;
    if (sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid", -1, &statement, nullptr) !=
        SQLITE_OK)
        return shape;
    // SQLITE_TRANSIENT makes SQLite copy the table name for the statement.
    sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (!shape.empty()) shape += ",";
        shape += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        shape += " ";
        shape += reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    }
    sqlite3_finalize(statement);
    return shape;
}

// Opens the file and brings its schema to the configuration's version in one transaction.
OpenAttempt openAndPrepare(const ObjectDatabaseConfiguration& configuration) {
    OpenAttempt attempt;
    std::error_code ec;
    // Errors are ignored here; a missing directory shows up as the open failure below.
    fs::create_directories(configuration.fileURL.parent_path(), ec);
    std::string error;
    attempt.connection = ObjectDatabaseConnection::open(configuration.fileURL, error);
    if (!attempt.connection) {
        // Without a connection the code is gone; SQLite's message says which case it was.
        bool unusable =
            error.find("not a database") != std::string::npos || error.find("malformed") != std::string::npos;
        attempt.outcome = unusable ? OpenOutcome::unusableFile : OpenOutcome::failed;
        attempt.reason = error;
        return attempt;
    }
    ObjectDatabaseConnection& connection = *attempt.connection;
    // The extended code is read before ROLLBACK, which would replace it, and a corrupt-file code
    // turns the failure into unusableFile. ROLLBACK simply fails when no transaction is open.
    // Dropping the connection keeps a half-prepared file out of the pool.
    auto fail = [&](std::string reason) {
        int code = sqlite3_extended_errcode(connection.db());
        connection.execute("ROLLBACK");
        attempt.outcome = isUnusableFileCode(code) ? OpenOutcome::unusableFile : OpenOutcome::failed;
        attempt.reason = std::move(reason);
        attempt.connection.reset();
        return std::move(attempt);
    };
    // For checks that fail without a SQLite error, such as a too-new version or a table of another
    // shape, where the result code says nothing.
    auto unusable = [&](std::string reason) {
        connection.execute("ROLLBACK");
        attempt.outcome = OpenOutcome::unusableFile;
        attempt.reason = std::move(reason);
        attempt.connection.reset();
        return std::move(attempt);
    };

    // IMMEDIATE takes the write lock up front, so two processes opening a new file cannot both
    // create its tables. A busy lock comes back as a failure whose message mentions locked, which
    // openFile retries.
    if (connection.execute("BEGIN IMMEDIATE") != SQLITE_OK) return fail(connection.lastError());
    int rc = SQLITE_OK;
    std::int64_t version = userVersion(connection, rc);
    if (rc != SQLITE_OK) return fail(connection.lastError());
    auto wanted = static_cast<std::int64_t>(configuration.schemaVersion);
    if (version > wanted)
        return unusable("it was written by a newer version of the app (schema version " + std::to_string(version) +
                        ", this version knows " + std::to_string(wanted) + ")");
    // Version 0 is a new file with nothing to migrate. The block runs before the table checks, so
    // any table it changes must end in the shape this version expects; otherwise the file is
    // judged unusable and moved aside.
    if (version > 0 && version < wanted && configuration.migrationBlock)
        configuration.migrationBlock(connection.db(), static_cast<std::uint64_t>(version));

    for (const ObjectClassSchema& schema : configuration.objectClasses) {
        std::string existing = tableShape(connection.db(), schema.className);
        // Tables of classes added since the stored version are created here; a table in the file
        // that the configuration does not name is left alone.
        if (existing.empty()) {
            if (connection.execute(createTableSql(schema).c_str()) != SQLITE_OK) return fail(connection.lastError());
        } else if (existing != expectedTableShape(schema)) {
            return unusable("its table " + schema.className + " does not fit this version of the app");
        }
    }
    // Written only on change and inside the same transaction, so a crash before COMMIT leaves the
    // old version and the next opening redoes the whole preparation.
    if (version != wanted) {
        std::string sql = "PRAGMA user_version = " + std::to_string(wanted);
        if (connection.execute(sql.c_str()) != SQLITE_OK) return fail(connection.lastError());
    }
    if (connection.execute("COMMIT") != SQLITE_OK) return fail(connection.lastError());
    attempt.outcome = OpenOutcome::opened;
    return attempt;
}

// Renames the file and its companions to "<name>.unreadable-<time>"; the new path, or empty.
fs::path moveAside(const fs::path& fileURL) {
    // The suffix is appended to the full name, e.g. objects.sqlite becomes
    // objects.sqlite.unreadable-<stamp>.
    fs::path aside = fileURL;
    aside += ".unreadable-" + utcStamp();
    std::error_code ec;
    fs::rename(fileURL, aside, ec);
    if (ec) return {};
    // The WAL and shared-memory files follow under the same stamp, so they stay with the file they
    // belong to. Their rename errors are ignored because the main file has already moved.
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path companion = fileURL;
        companion += suffix;
        fs::path companionAside = aside;
        companionAside += suffix;
        if (fs::exists(companion, ec)) fs::rename(companion, companionAside, ec);
    }
    return aside;
}

}  // namespace

// Runs the same version and table-shape checks as openAndPrepare, but on a read-only connection
// and outside a transaction. A missing table is not a problem, since open() would create it, and
// the migration block is not run. A file that does not exist, or whose existence cannot be
// checked, reports nothing.
std::string ObjectDatabase::problemWithFile(const ObjectDatabaseConfiguration& configuration) {
    std::error_code ec;
    if (!fs::exists(configuration.fileURL, ec)) return {};
    sqlite3* db = nullptr;
    std::string problem;
    if (sqlite3_open_v2(configuration.fileURL.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can return a handle even when opening fails, and its message is then the most
        // specific one.
        problem = db ? sqlite3_errmsg(db) : "cannot open it";
    } else {
        sqlite3_stmt* statement = nullptr;
        std::int64_t version = 0;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK ||
            sqlite3_step(statement) != SQLITE_ROW) {
            problem = sqlite3_errmsg(db);
        } else {
            version = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        if (problem.empty() && version > static_cast<std::int64_t>(configuration.schemaVersion))
            problem = "it was written by a newer version of the app (schema version " + std::to_string(version) + ")";
        for (const ObjectClassSchema& schema : configuration.objectClasses) {
            if (!problem.empty()) break;
            std::string shape = tableShape(db, schema.className);
            if (!shape.empty() && shape != expectedTableShape(schema))
                problem = "its table " + schema.className + " does not fit this version of the app";
        }
    }
    // Closing a null handle does nothing, so this also covers an open that returned none.
    sqlite3_close_v2(db);
    return problem;
}

std::shared_ptr<ObjectDatabase> ObjectDatabase::open(ObjectDatabaseConfiguration configuration) {
    // The constructor is private, so std::make_shared cannot reach it. open() never reports
    // failure; an unavailable database is retried from handle().
    std::shared_ptr<ObjectDatabase> database(new ObjectDatabase(std::move(configuration)));
    database->openFile();
    return database;
}

namespace {

// Shared by every ObjectDatabase of the process, so stamps never repeat between databases: the
// first database built takes 1, its opening 2, and a second database 3.
std::atomic<std::uint64_t> lastChangeStamp{0};

}  // namespace

ObjectDatabase::ObjectDatabase(ObjectDatabaseConfiguration configuration)
    : configuration_(std::move(configuration)), changeStamp_(++lastChangeStamp) {}

// Release order pairs with the acquire in changeStamp(), so a reader that sees the new stamp also
// sees what was written before it.
void ObjectDatabase::stampChange() { changeStamp_.store(++lastChangeStamp, std::memory_order_release); }

ObjectDatabase::~ObjectDatabase() = default;

void ObjectDatabase::openFile() {
    // Threads that find the database unavailable queue here; one of them opens it, and the rest
    // return at the check below without opening again.
    std::lock_guard lock(openMutex_);
    if (available_) return;
    const bool firstAttempt = !triedOpening_;
    triedOpening_ = true;
    const fs::path& file = configuration_.fileURL;
    OpenAttempt attempt;
    // A busy file (another process is opening it) gets a few more chances before giving up.
    for (int tries = 0; tries < 3; ++tries) {
        attempt = openAndPrepare(configuration_);
        // Only failures whose message mentions locked are retried: up to three attempts, each
        // followed by a 200 ms pause when it fails that way, so up to 600 ms in all. Other
        // failures and unusable files stop at once.
        if (attempt.outcome != OpenOutcome::failed || attempt.reason.find("locked") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (attempt.outcome == OpenOutcome::unusableFile) {
        fs::path aside = moveAside(file);
        // The file could not be renamed, so it stays in place and is not opened; later handle()
        // calls try again, and only the very first attempt logs.
        if (aside.empty()) {
            if (firstAttempt)
                log("Object database: cannot open " + file.string() + " (" + attempt.reason +
                    ") and cannot move it aside; the content store works without a file until it can be opened");
            return;
        }
        movedAsidePath_ = aside;
        log("Object database: cannot open " + file.string() + " (" + attempt.reason + "); moved it aside to " +
            aside.string() + " and started an empty database");
        // One more attempt on the now vacant path creates a fresh file; a failure here is handled
        // by the check below.
        attempt = openAndPrepare(configuration_);
    }
    if (attempt.outcome != OpenOutcome::opened) {
        // Said once: every later operation tries again (a full disk may have room again).
        if (firstAttempt)
            log("Object database: cannot open " + file.string() + " (" + attempt.reason +
                "); the content store works without a file until it can be opened");
        return;
    }
    // Recovery after earlier failures is logged; success on the first try is silent.
    if (!firstAttempt) log("Object database: opened " + file.string());
    {
        std::lock_guard pool(poolMutex_);
        // The connection that prepared the file becomes the first idle one. available_ is set only
        // once it is in the pool, and the stamp only after that.
        idleConnections_.push_back(std::move(attempt.connection));
    }
    available_ = true;
    stampChange();
}

// Matches by address first, so the configuration's own schema objects are found directly, then by
// class name, so an equal copy also matches.
std::size_t ObjectDatabase::classIndex(const ObjectClassSchema& schema) const {
    for (std::size_t i = 0; i < configuration_.objectClasses.size(); ++i)
        if (&configuration_.objectClasses[i] == &schema ||
            configuration_.objectClasses[i].className == schema.className)
            return i;
    return SIZE_MAX;
}

ObjectDatabaseHandle ObjectDatabase::handle() {
    // An unavailable database retries the full opening on each call. If it stays unavailable, the
    // handle holds no connection and all its operations return nothing.
    if (!available_) openFile();
    return ObjectDatabaseHandle(shared_from_this(), available_ ? takeConnection() : nullptr);
}

// Idle connections are reused last-in first-out. With none idle, a new connection is opened; if
// that fails, the failure is logged and null is returned, leaving that handle without a
// connection.
std::unique_ptr<ObjectDatabaseConnection> ObjectDatabase::takeConnection() {
    {
        std::lock_guard lock(poolMutex_);
        if (!idleConnections_.empty()) {
            auto connection = std::move(idleConnections_.back());
            idleConnections_.pop_back();
            return connection;
        }
    }
    std::string error;
    auto connection = ObjectDatabaseConnection::open(configuration_.fileURL, error);
    if (!connection)
        log("Object database: cannot open another connection to " + configuration_.fileURL.string() + ": " + error);
    return connection;
}

void ObjectDatabase::returnConnection(std::unique_ptr<ObjectDatabaseConnection> connection) {
    std::lock_guard lock(poolMutex_);
    // Beyond eight idle connections the returned one is destroyed here, which finalizes its
    // statements and closes it.
    if (idleConnections_.size() < kMaxIdleConnections) idleConnections_.push_back(std::move(connection));
}

}  // namespace platform
