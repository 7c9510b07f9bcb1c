#pragma once
// What the platform keeps per installation, apart from the app's own user defaults (as the
// phone keeps a device token or a privacy answer outside the app's data): a defaults store in
// userDataDirectory()/"system-state.json". Follows VELMORA_DATA_DIR when it changes (tests).
// Any thread.
#include <memory>

#include "platform/foundation/UserDefaults.h"

namespace platform {

std::shared_ptr<UserDefaults> systemState();

}  // namespace platform
