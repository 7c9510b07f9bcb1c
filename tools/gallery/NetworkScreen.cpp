/*
 * Builds the gallery's network tab: a column of labels showing what the app's shared reachability
 * controller and a separate connectivity monitor report, plus counts of pauses, resumes and reload
 * requests. viewDidLoad creates and stacks the labels, hooks the screen into the shared
 * controller's pause and resume callbacks, re-registers the controller for reachability-change
 * notifications, and adds its own observers that redraw. update rewrites every label from the
 * current state. It reads the labels and monitor_ made in viewDidLoad, so it must not run before
 * that. connectivityPages gives one still page with the no-internet alert filling the root.
 */
#include "tools/gallery/NetworkScreen.h"

#include "app/connectivity/ReachabilityContollerForInternetObservering.h"
#include "app/connectivity/NoInternetConnectionErrorAlertView.h"
#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"

using namespace platform;
using velmora::ReachabilityContollerForInternetObservering;

namespace gallery {

namespace {

// Makes a label in the primary text colour at the given system font size and weight, tagged with
// `id` for accessibility lookups. Autoresizing translation is off because the caller places it
// with constraints alone.
std::shared_ptr<Label> line(const std::string& id, double size, FontWeight weight = FontWeight::regular) {
    auto l = View::make<Label>();
    l->setTextColor(velmora::primaryText());
    l->setFont(Font::systemFont(size, weight));
    l->setAccessibilityIdentifier(id);
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    return l;
}

}  // namespace

NetworkScreen::NetworkScreen() { setTitle("Network"); }

void NetworkScreen::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    root.setBackgroundColor(velmora::appBackground());
    const bool pad = Device::current().isPad();
    // Body size for the value lines. The hint uses 0.8 of it: 19.2 points on a pad, 13.6
    // elsewhere.
    const double size = pad ? 24 : 17;

    auto heading = line("network.heading", pad ? 32 : 22, FontWeight::bold);
    heading->setText("Network");
    auto hint = line("network.hint", size * 0.8);
    hint->setText("F8 switches the network: offline, Wi-Fi, cellular");
    // Zero lines lets the hint wrap, since its width is fixed by the leading and trailing
    // constraints.
    hint->setNumberOfLines(0);
    connection_ = line("network.connection", size);
    poll_ = line("network.poll", size);
    pausesLabel_ = line("network.pauses", size);
    resumesLabel_ = line("network.resumes", size);
    reloadsLabel_ = line("network.reloads", size);

    // Each label is pinned below the previous one. The first, with no previous label, sits 16
    // points under the safe area's top instead.
    View* above = nullptr;
    const double side = pad ? 48 : 16;
    for (const auto& l : {heading, hint, connection_, poll_, pausesLabel_, resumesLabel_, reloadsLabel_}) {
        root.addSubview(l);
        LayoutConstraint::activate({
            above ? l->topAnchor().constraintEqualTo(above->bottomAnchor(), pad ? 20 : 12)
                  : l->topAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor(), 16),
            l->leadingAnchor().constraintEqualTo(root.leadingAnchor(), side),
            l->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -side),
        });
        above = l.get();
    }

    // As the loading screen does: pause and resume, with the alert once per outage.
    auto controller = ReachabilityContollerForInternetObservering::shared();
    // The callbacks capture `this` but first lock this weak handle, so one that fires after the
    // screen is gone does nothing.
    std::weak_ptr<ViewController> weak = weak_from_this();
    controller->setCompletion([this, weak] {
        if (!weak.lock()) return;
        ++pauses_;
        update();
    });
    controller->setIsActiveInternet([this, weak] {
        if (!weak.lock()) return;
        ++resumes_;
        update();
    });
    // Removing every registration of the controller before adding it back means loading this
    // screen again does not register it twice. The controller's reachability object is used as the
    // sender filter.
    NotificationCenter::defaultCenter().removeObserver(controller.get());
    NotificationCenter::defaultCenter().addObserver(
        controller, &ReachabilityContollerForInternetObservering::handleNetworkStatusChangeEventAndUpdateWithNote,
        NetworkReachabilityMonitor::kReachabilityChangedNotification, controller->networkReachability().get());
    // A second observer of the same notification redraws the labels after each reachability
    // change.
    changeObserver_ = NotificationCenter::defaultCenter().addObserver(
        NetworkReachabilityMonitor::kReachabilityChangedNotification, controller->networkReachability().get(),
        [this](const Notification&) { update(); });

    // As a catalog screen is: the delegate of the one-second monitor (the gallery has no
    // Dropbox session to retry).
    monitor_ = velmora::NetworkStatusMonitoringServiceImplementation::make(
        &velmora::NetworkStatusMonitoringServiceImplementation::readDefaultRouteReachability, [] {});
    // The monitor's delegate is this screen, reached through its delegate base;
    // reloadContentIfEmpty is the call this screen counts.
    monitor_->setDelegate(std::dynamic_pointer_cast<NetworkStatusMonitorerServiceDownloadDelegate>(shared_from_this()));
    // A null sender means a status change from any object redraws.
    pollObserver_ = NotificationCenter::defaultCenter().addObserver(velmora::kNetworkStatusChangedNotification, nullptr,
                                                                    [this](const Notification&) { update(); });
    // First fill, so the labels show state before any callback fires.
    update();
}

// Only counts the request; the new count appears at the next update.
void NetworkScreen::reloadContentIfEmpty() { ++reloads_; }

void NetworkScreen::update() {
    // The controller may hold no reachability object, in which case the line reads "not watched".
    auto monitor = ReachabilityContollerForInternetObservering::shared()->networkReachability();
    connection_->setText(std::string("Connection: ") +
                         (monitor ? NetworkReachabilityMonitor::describe(monitor->connection()) : "not watched"));
    poll_->setText(std::string("Poll: ") +
                   (monitor_->modulatedNetworkAvailabilityMapping_isAccessible() ? "accessible" : "not accessible"));
    pausesLabel_->setText("Pauses: " + std::to_string(pauses_));
    resumesLabel_->setText("Resumes: " + std::to_string(resumes_));
    reloadsLabel_->setText("Reloads asked: " + std::to_string(reloads_));
}

std::vector<Page> connectivityPages() {
    return {{"connectivity-alert", [](RootView& root) {
                 velmora::applyScreenBackground(root);
                 auto alert = velmora::NoInternetConnectionErrorAlertView::make();
                 root.addSubview(alert);
                 LayoutConstraint::activate({
                     alert->leadingAnchor().constraintEqualTo(root.leadingAnchor()),
                     alert->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
                     alert->topAnchor().constraintEqualTo(root.topAnchor()),
                     alert->bottomAnchor().constraintEqualTo(root.bottomAnchor()),
                 });
                 // Forces layout now so the alert has its final frame for the picture.
                 root.layoutIfNeeded();
             }}};
}

}  // namespace gallery
