#pragma once
// The build configuration values of the attribution and push services, from the app's settings
// file (the one the SDKs read their addresses from; resources/demo/app-settings.json for the
// local demo service):
//   "attributionAppToken"   12 lower-case letters and digits
//   "pushApplicationCode"   five upper-case hexadecimal digits, a hyphen, five more
//   "pushApplicationName"   the product's display name
// Nothing is built into the code: a missing value is empty, and the SDKs refuse it.
#include <string>

namespace velmora {

struct ServicesBuildConfiguration {
    std::string attributionAppToken;
    std::string pushApplicationCode;
    std::string pushApplicationName;

    static ServicesBuildConfiguration load();
};

}  // namespace velmora
