/*
 * Builds Error's text forms: the localized description from userInfo or a generic sentence, and
 * the log line around it.
 */
#include "platform/foundation/Error.h"

namespace platform {

std::string Error::localizedDescription() const {
    if (auto it = userInfo.find(kLocalizedDescriptionKey); it != userInfo.end()) return it->second;
    return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

std::string Error::description() const {
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription() + "\"";
}

}  // namespace platform
