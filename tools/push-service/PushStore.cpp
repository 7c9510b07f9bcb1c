/*
 * Keeps the registered devices, the pushes waiting for absent devices and the attribution events
 * in one SQLite database. Each public method holds the single mutex for its whole run, so the
 * connection is used by one thread at a time. The local Statement class prepares, binds, steps and
 * finalizes each query within one scope. open must succeed before any other call; it turns on WAL
 * journaling and creates the schema if needed. A queued push moves through enqueue, then takeNext,
 * and returns through putBack with its id unchanged when its stream could not write it.
 */
#include "tools/push-service/PushStore.h"

#include <sqlite3.h>

namespace pushservice {

namespace {

// A prepared statement that finalizes itself.
class Statement {
public:
    // When preparing fails, statement_ stays null and ok() is false, so step and run return false
    // without touching SQLite; finalizing a null statement does nothing.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    Statement& bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed before the
        // step. The explicit length keeps any embedded NUL bytes.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, int64_t number) {
        sqlite3_bind_int64(statement_, index, number);
        return *this;
    }
    Statement& bindNull(int index) {
        sqlite3_bind_null(statement_, index);
        return *this;
    }
    // step is true only while a result row is available, and run is true only when the statement
    // finished. A query that returns no rows therefore makes step false at once.
    bool step() { return ok() && sqlite3_step(statement_) == SQLITE_ROW; }
    bool run() { return ok() && sqlite3_step(statement_) == SQLITE_DONE; }
    std::string text(int column) const {
        auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // The text pointer is fetched before the byte count, because the count describes the text
        // that conversion produced. A NULL column gives an empty string.
        return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }
    int64_t number(int column) const { return sqlite3_column_int64(statement_, column); }
    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// With AUTOINCREMENT, ids of deleted rows are never reused, so ordering by id follows arrival
// order. The (device, id) indexes serve the per-device, oldest-first reads and the trimming.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS devices (
  token TEXT PRIMARY KEY, app TEXT NOT NULL, name TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS devices_app ON devices(app);
CREATE TABLE IF NOT EXISTS queued_pushes (
  id INTEGER PRIMARY KEY AUTOINCREMENT, device TEXT NOT NULL, payload TEXT NOT NULL, expires_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS queued_pushes_device ON queued_pushes(device, id);
CREATE TABLE IF NOT EXISTS attribution_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT, app_token TEXT NOT NULL, kind TEXT NOT NULL, value INTEGER, time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS attribution_events_app ON attribution_events(app_token, id);
)sql";

}  // namespace

PushStore::~PushStore() { sqlite3_close(db_); }

bool PushStore::open(const std::filesystem::path& file, std::string* error) {
    std::lock_guard lock(mutex_);
    // Opening again closes the earlier connection first; closing a null handle does nothing.
    sqlite3_close(db_);
    db_ = nullptr;
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK || !execLocked("PRAGMA journal_mode=WAL;") ||
        !execLocked("PRAGMA synchronous=NORMAL;") || !execLocked(schema)) {
        // sqlite3_open can leave a handle even when it fails, so the message comes from that
        // handle; the handle is null only when allocation failed.
        if (error) *error = "cannot open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool PushStore::execLocked(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool PushStore::addDevice(const Device& device) {
    std::lock_guard lock(mutex_);
    return Statement(db_, "INSERT INTO devices (token, app, name) VALUES (?, ?, ?)")
        .bind(1, device.token)
        .bind(2, device.app)
        .bind(3, device.name)
        .run();
}

std::optional<Device> PushStore::device(const std::string& token) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT app, name FROM devices WHERE token = ?");
    if (!query.bind(1, token).step()) return std::nullopt;
    return Device{token, query.text(0), query.text(1)};
}

bool PushStore::removeDevice(const std::string& token) {
    std::lock_guard lock(mutex_);
    // BEGIN IMMEDIATE takes the write lock, so the queued pushes and the device row are deleted
    // together. The result comes only from the device delete: an unknown token gives false.
    if (!execLocked("BEGIN IMMEDIATE")) return false;
    Statement(db_, "DELETE FROM queued_pushes WHERE device = ?").bind(1, token).run();
    bool known = Statement(db_, "DELETE FROM devices WHERE token = ?").bind(1, token).run() && sqlite3_changes(db_) > 0;
    execLocked("COMMIT");
    return known;
}

std::vector<std::string> PushStore::devicesOf(const std::string& app) {
    std::lock_guard lock(mutex_);
    // Ordering by rowid returns the tokens in registration order.
    Statement query(db_, "SELECT token FROM devices WHERE app = ? ORDER BY rowid");
    query.bind(1, app);
    std::vector<std::string> tokens;
    while (query.step()) tokens.push_back(query.text(0));
    return tokens;
}

bool PushStore::enqueue(const std::string& device, const std::string& payload, int64_t expiresAt, int maxPerDevice) {
    std::lock_guard lock(mutex_);
    if (!execLocked("BEGIN IMMEDIATE")) return false;
    // The insert and the trim commit or roll back together. For example, with maxPerDevice 3 and
    // waiting ids 5, 6, 7, inserting 8 keeps 8, 7, 6 and deletes 5.
    bool ok = Statement(db_, "INSERT INTO queued_pushes (device, payload, expires_at) VALUES (?, ?, ?)")
                  .bind(1, device)
                  .bind(2, payload)
                  .bind(3, expiresAt)
                  .run() &&
              Statement(db_,
                        "DELETE FROM queued_pushes WHERE device = ?1 AND id NOT IN "
                        "(SELECT id FROM queued_pushes WHERE device = ?1 ORDER BY id DESC LIMIT ?2)")
                  .bind(1, device)
                  .bind(2, static_cast<int64_t>(maxPerDevice))
                  .run();
    execLocked(ok ? "COMMIT" : "ROLLBACK");
    return ok;
}

std::optional<QueuedPush> PushStore::takeNext(const std::string& device, int64_t now) {
    std::lock_guard lock(mutex_);
    // Expired pushes are purged first, so they are never returned. A push whose expires_at equals
    // `now` counts as expired.
    Statement(db_, "DELETE FROM queued_pushes WHERE device = ? AND expires_at <= ?").bind(1, device).bind(2, now).run();
    Statement query(db_, "SELECT id, payload, expires_at FROM queued_pushes WHERE device = ? ORDER BY id LIMIT 1");
    if (!query.bind(1, device).step()) return std::nullopt;
    QueuedPush push{query.number(0), device, query.text(1), query.number(2)};
    // The row is deleted before the push is handed out. From here the caller owns it until it is
    // written or given to putBack.
    Statement remove(db_, "DELETE FROM queued_pushes WHERE id = ?");
    if (!remove.bind(1, push.id).run()) return std::nullopt;
    return push;
}

void PushStore::putBack(const QueuedPush& push) {
    std::lock_guard lock(mutex_);
    // The push goes back in with its original id, so it stays ahead of pushes that arrived later.
    // If a row with that id already exists, OR IGNORE leaves that row as it is.
    Statement(db_, "INSERT OR IGNORE INTO queued_pushes (id, device, payload, expires_at) VALUES (?, ?, ?, ?)")
        .bind(1, push.id)
        .bind(2, push.device)
        .bind(3, push.payload)
        .bind(4, push.expiresAt)
        .run();
}

int PushStore::queuedCount(const std::string& device) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT COUNT(*) FROM queued_pushes WHERE device = ?");
    // A failed query also reports 0.
    return query.bind(1, device).step() ? static_cast<int>(query.number(0)) : 0;
}

std::optional<int64_t> PushStore::addEvent(const AttributionEvent& event) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO attribution_events (app_token, kind, value, time) VALUES (?, ?, ?, ?)");
    // Parameters bind by index, so value at 3 may be bound after time at 4.
    insert.bind(1, event.appToken).bind(2, event.kind).bind(4, event.time);
    if (event.value)
        insert.bind(3, static_cast<int64_t>(*event.value));
    else
        insert.bindNull(3);
    if (!insert.run()) return std::nullopt;
    // Because the lock is still held, the last rowid belongs to this insert.
    return sqlite3_last_insert_rowid(db_);
}

std::vector<AttributionEvent> PushStore::events(const std::string& appToken) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT id, kind, value, time FROM attribution_events WHERE app_token = ? ORDER BY id");
    query.bind(1, appToken);
    std::vector<AttributionEvent> events;
    while (query.step()) {
        AttributionEvent event{query.number(0), appToken, query.text(1), std::nullopt, query.number(3)};
        // The value is stored as a 64-bit integer and narrowed back to int.
        if (!query.isNull(2)) event.value = static_cast<int>(query.number(2));
        events.push_back(std::move(event));
    }
    return events;
}

}  // namespace pushservice
