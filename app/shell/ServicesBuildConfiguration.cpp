/*
 * Reads the three service values from the SDK settings; each absent key becomes an empty string.
 */
#include "app/shell/ServicesBuildConfiguration.h"

#include "platform/push/ServiceEndpoints.h"

namespace velmora {

ServicesBuildConfiguration ServicesBuildConfiguration::load() {
    return {platform::sdkSetting("attributionAppToken").value_or(""),
            platform::sdkSetting("pushApplicationCode").value_or(""),
            platform::sdkSetting("pushApplicationName").value_or("")};
}

}  // namespace velmora
