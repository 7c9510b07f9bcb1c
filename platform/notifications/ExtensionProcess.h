#pragma once
// Runs a notification service extension's program for one request, as the phone starts the
// extension for an incoming mutable notification: the request goes to its standard input as
// one JSON line, and the first line it writes on standard output is the content it delivered.
// The program gets `timeLimit` (its --time-limit) to deliver; when nothing has come `grace`
// after that (a program that hangs or crashed), the run gives up. The program is ended once
// it has answered or given up. Blocking: call it off the main thread.
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/services/AppBundle.h"

namespace platform {

struct ExtensionRun {
    // The delivered line, or nothing (and `failure` says why).
    std::optional<std::string> delivered;
    std::string failure;
};

ExtensionRun runExtension(const ExtensionBundle& extension, const std::string& requestJson, Duration timeLimit,
                          Duration grace);

}  // namespace platform
