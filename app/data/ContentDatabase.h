#pragma once
// The one object database file behind the five store services: "default.db" in the user's data
// directory, schema version 1, holding the five persisted classes. Opened on first use.
#include <filesystem>
#include <memory>

#include "platform/objectdb/ObjectDatabase.h"

namespace velmora {

class ContentDatabase {
public:
    static constexpr std::uint64_t schemaVersion = 1;
    static constexpr const char* defaultFileName = "default.db";

    // The database the stores use; any thread. Opens it on first use.
    static std::shared_ptr<platform::ObjectDatabase> shared();
    // userDataDirectory() / "default.db".
    static std::filesystem::path defaultFileURL();
    // Points the stores at another file (tools, tests), opened by the next operation. Operations
    // already running finish on the database they started with. Closes the previous file once
    // its last operation ends.
    static void useFile(const std::filesystem::path& fileURL);
    static platform::ObjectDatabaseConfiguration configuration(const std::filesystem::path& fileURL);
};

}  // namespace velmora
