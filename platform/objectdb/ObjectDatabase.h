#pragma once
// ObjectDatabase: one object database file (SQLite in WAL mode) shared by every thread of the
// process. Each operation takes its own short-lived ObjectDatabaseHandle from handle(); handles
// reuse pooled connections with their prepared statements, so taking one is cheap.
//
// Thread safety: every method may be called from any thread. Write transactions are serialised
// (in this process by a mutex, across processes by SQLite's lock with a busy timeout and retry);
// no busy error ever reaches a caller.
//
// Opening: the file is created when missing and stamped with the configuration's schema version
// (PRAGMA user_version). A file that cannot be used (not a database, damaged, written by a newer
// schema version, or with tables that do not fit) is renamed aside, never deleted, and a fresh
// file takes its place; both steps are logged. When even that fails (or the file cannot be
// opened at all, as on a full disk) the database is unavailable: reads return nothing, writes do
// nothing, and the reason was logged once; each later handle() tries to open it again, and the
// first that succeeds says so.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/objectdb/ObjectSchema.h"

struct sqlite3;

namespace platform {

class ObjectDatabaseHandle;
class ObjectDatabaseConnection;

struct ObjectDatabaseConfiguration {
    std::filesystem::path fileURL;
    std::uint64_t schemaVersion = 0;
    std::vector<ObjectClassSchema> objectClasses;
    // Called inside the opening write transaction when the file holds an older schema version
    // (> 0); tables of classes that are new are created after it.
    std::function<void(sqlite3* db, std::uint64_t oldSchemaVersion)> migrationBlock;
};

class ObjectDatabase : public std::enable_shared_from_this<ObjectDatabase> {
public:
    // Opens (or creates) the file; never fails, see the class comment.
    static std::shared_ptr<ObjectDatabase> open(ObjectDatabaseConfiguration configuration);
    // Reads the file without changing it and says why open() would have to move it aside or could
    // not use it; empty when it is usable or does not exist yet. For tools that must not touch a
    // file they cannot use.
    static std::string problemWithFile(const ObjectDatabaseConfiguration& configuration);
    ~ObjectDatabase();
    ObjectDatabase(const ObjectDatabase&) = delete;
    ObjectDatabase& operator=(const ObjectDatabase&) = delete;

    // A handle for one operation on the calling thread. Drop it at the end of the operation.
    ObjectDatabaseHandle handle();

    const ObjectDatabaseConfiguration& configuration() const { return configuration_; }
    bool isAvailable() const { return available_; }
    // Where an unusable file was moved at opening, or empty.
    std::filesystem::path movedAsidePath() const {
        std::lock_guard lock(openMutex_);
        return movedAsidePath_;
    }
    // Index of `schema` among the configuration's classes (by address), or SIZE_MAX.
    std::size_t classIndex(const ObjectClassSchema& schema) const;
    // A number that changes whenever what this process reads from the database may have changed:
    // each committed write transaction of this process and the file's opening take a new one.
    // Unique across the process's databases. Writes of other processes do not change it.
    std::uint64_t changeStamp() const { return changeStamp_.load(std::memory_order_acquire); }

private:
    friend class ObjectDatabaseHandle;
    explicit ObjectDatabase(ObjectDatabaseConfiguration configuration);
    void openFile();
    std::unique_ptr<ObjectDatabaseConnection> takeConnection();
    void returnConnection(std::unique_ptr<ObjectDatabaseConnection> connection);

    ObjectDatabaseConfiguration configuration_;
    std::atomic<bool> available_{false};
    mutable std::mutex openMutex_;          // held while opening
    bool triedOpening_ = false;             // GUARDED_BY(openMutex_)
    std::filesystem::path movedAsidePath_;  // GUARDED_BY(openMutex_)

    std::mutex poolMutex_;
    std::vector<std::unique_ptr<ObjectDatabaseConnection>> idleConnections_;  // GUARDED_BY(poolMutex_)

    // Held for the whole of a write transaction, so this process's writers queue here instead of
    // spinning on SQLite's busy handler.
    std::mutex writeMutex_;

    // Set after the change it stands for (a commit, the opening), so that a reader that takes it
    // before reading reads that change too.
    void stampChange();
    std::atomic<std::uint64_t> changeStamp_;
};

}  // namespace platform
