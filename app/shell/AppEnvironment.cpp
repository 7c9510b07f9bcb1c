/*
 * Resolves the settings into a fresh environment and configures the shared Dropbox controller
 * before anything else uses it. startServices then starts the first token refresh and creates the
 * connectivity monitor's shared instance.
 */
#include "app/shell/AppEnvironment.h"

#include <string>

#include "app/connectivity/NetworkStatusMonitoringServiceImplementation.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "platform/foundation/Paths.h"

namespace velmora {

std::optional<AppEnvironment> AppEnvironment::prepare(std::ostream& err) {
    AppEnvironment environment;
    std::string problem;
    // No explicit path is given, so resolve picks the file itself and records it in settingsFile_.
    // On failure, `problem` holds the reason that is printed.
    auto settings = RemoteContentSettings::resolve(std::nullopt, &problem, &environment.settingsFile_);
    if (!settings) {
        err << "velmora: settings: " << problem << "\n";
        return std::nullopt;
    }
    DropBoxFileManagementController::configureShared(*settings);
    return environment;
}

void AppEnvironment::startServices() const {
    DropBoxFileManagementController::shared().refreshAccessToken();
    // The call is made only to create the shared monitor; its result is not used.
    NetworkStatusMonitoringServiceImplementation::shared();
}

std::filesystem::path AppEnvironment::dataDirectory() const { return platform::userDataDirectory(); }

}  // namespace velmora
