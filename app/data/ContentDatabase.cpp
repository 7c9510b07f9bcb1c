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
    if (!current()) current() = platform::ObjectDatabase::open(configuration(defaultFileURL()));
    return current();
}

void ContentDatabase::useFile(const std::filesystem::path& fileURL) {
    auto database = platform::ObjectDatabase::open(configuration(fileURL));
    std::lock_guard lock(databaseMutex());
    current().swap(database);
    // The previous database closes here, or when its last running operation ends.
}

}  // namespace velmora
