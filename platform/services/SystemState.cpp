/*
 * Hands out one shared defaults store, made again under the mutex whenever userDataDirectory()
 * names a different file.
 */
#include "platform/services/SystemState.h"

#include <mutex>

#include "platform/foundation/Paths.h"

namespace platform {

std::shared_ptr<UserDefaults> systemState() {
    static std::mutex mutex;
    static std::shared_ptr<UserDefaults> state;  // GUARDED_BY(mutex)
    auto file = userDataDirectory() / "system-state.json";
    std::lock_guard lock(mutex);
    if (!state || state->file() != file) state = std::make_shared<UserDefaults>(file);
    return state;
}

}  // namespace platform
