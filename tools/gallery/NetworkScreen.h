#pragma once
// The gallery's network tab: it starts the app's connectivity pieces the way the app's screens
// do (it registers the shared reachability controller as the loading screen does, and is the
// delegate of a one-second connectivity monitor as a catalog screen is) and shows what they
// report. Switching the network (F8 in a window, setNetwork in a flow) brings up the
// no-internet alert once per outage.
#include <memory>
#include <vector>

#include "app/connectivity/NetworkStatusMonitoringServiceImplementation.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/ViewController.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

class NetworkScreen : public platform::ViewController, public velmora::NetworkStatusMonitorerServiceDownloadDelegate {
public:
    NetworkScreen();
    void viewDidLoad() override;
    void reloadContentIfEmpty() override;

private:
    void update();

    int pauses_ = 0;
    int resumes_ = 0;
    int reloads_ = 0;
    std::shared_ptr<velmora::NetworkStatusMonitoringServiceImplementation> monitor_;
    std::unique_ptr<platform::ObserverToken> pollObserver_;
    std::unique_ptr<platform::ObserverToken> changeObserver_;
    std::shared_ptr<platform::Label> connection_;
    std::shared_ptr<platform::Label> poll_;
    std::shared_ptr<platform::Label> pausesLabel_;
    std::shared_ptr<platform::Label> resumesLabel_;
    std::shared_ptr<platform::Label> reloadsLabel_;
};

// Pages of the PNG gallery: the no-internet alert.
std::vector<Page> connectivityPages();

}  // namespace gallery
