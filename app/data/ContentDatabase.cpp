/*
 * Owns the process's one object database. A mutex guards both the open database and the chosen
 * file. shared() opens the database lazily with the five-class configuration, and useFile() sets a
 * new path and drops the open handle. Callers get shared_ptr copies, which keep an old database
 * open while they use it.
 */
#include "app/data/ContentDatabase.h"

#include <mutex>

#include "app/data/PersistedClasses.h"
#include "platform/foundation/Paths.h"

namespace velmora {

namespace {

std::mutex& databaseMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<platform::ObjectDatabase>& current() {  // GUARDED_BY(databaseMutex())
    static std::shared_ptr<platform::ObjectDatabase> database;
    return database;
}
std::filesystem::path& chosenFile() {  // GUARDED_BY(databaseMutex()); empty: the default file
    static std::filesystem::path file;
    return file;
}

}  // namespace

platform::ObjectDatabaseConfiguration ContentDatabase::configuration(const std::filesystem::path& fileURL) {
    platform::ObjectDatabaseConfiguration configuration;
    configuration.fileURL = fileURL;
    configuration.schemaVersion = schemaVersion;
    configuration.objectClasses = {RealmingMopss::schema(), RealmNewCar::schema(), RLMEnTYTrack::schema(),
                                   RlMapseEntity::schema(), RealmedServerENT::schema()};
    return configuration;
}

std::filesystem::path ContentDatabase::defaultFileURL() { return platform::userDataDirectory() / defaultFileName; }

std::shared_ptr<platform::ObjectDatabase> ContentDatabase::shared() {
    std::lock_guard lock(databaseMutex());
    // An empty chosen path means none has been set, so the default file is opened.
    if (!current())
        current() =
            platform::ObjectDatabase::open(configuration(chosenFile().empty() ? defaultFileURL() : chosenFile()));
    return current();
}

void ContentDatabase::useFile(const std::filesystem::path& fileURL) {
    // Declared before the lock so that it is destroyed after the lock is released: if this was the
    // previous database's last owner, it closes outside the mutex.
    std::shared_ptr<platform::ObjectDatabase> previous;
    std::lock_guard lock(databaseMutex());
    chosenFile() = fileURL;
    current().swap(previous);
    // The previous database closes here, or when its last running operation ends.
}

}  // namespace velmora
