#pragma once
// The loading screen, first screen of every launch: a "Loading" title with cycling dots, a
// gradient progress bar and a percentage, stepped 31 times at 0.1 s intervals (about 3.1 s);
// then the next screen (the tab bar) becomes the root of the first window. The steps wait for
// no real work. While the reachability controller reports the network lost, ticks are not
// counted (paused); when it reports it back they count again (resumed). The controller shows
// the no-internet alert itself.
//
// Made with std::make_shared. Timers, steps and reachability closures hold the screen weakly.
// Main thread only.
#include <functional>
#include <memory>

#include "app/connectivity/NetworkStatusMonitoringServiceImplementation.h"
#include "app/connectivity/ReachabilityContollerForInternetObservering.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/ViewController.h"

namespace velmora {

class IntricateProgressLoaderViewController : public platform::ViewController {
public:
    // Makes the screen that follows the loading screen (the shell's tab bar controller).
    using NextScreenFactory = std::function<std::shared_ptr<platform::ViewController>()>;

    static constexpr double kTickInterval = 0.1;
    static constexpr int kTickCount = 31;
    static constexpr float kProgressPerTick = 0.0333f;

    // With the shared reachability controller and connectivity monitor.
    explicit IntricateProgressLoaderViewController(NextScreenFactory makeNextScreen);
    // With a reachability controller and connectivity monitor of the caller's (tools, tests).
    IntricateProgressLoaderViewController(NextScreenFactory makeNextScreen,
                                          std::shared_ptr<ReachabilityContollerForInternetObservering> reachability,
                                          std::function<NetworkStatusMonitoringServiceImplementation&()> monitor);
    ~IntricateProgressLoaderViewController() override;

    const std::shared_ptr<platform::Timer>& simulationTimer() const { return simulationTimer_; }
    bool isDownloadProcessPaused() const { return isDownloadProcessPaused_; }
    platform::Label& topLabel();
    platform::GradientProgressBar& progressBarComponent();
    platform::Label& procentLabel();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    struct Counters;
    void startAnimation();
    void animationStep(Counters& counters);

    NextScreenFactory makeNextScreen_;
    std::shared_ptr<ReachabilityContollerForInternetObservering> reachability_;
    std::function<NetworkStatusMonitoringServiceImplementation&()> monitor_;
    std::shared_ptr<platform::Timer> simulationTimer_;
    bool isDownloadProcessPaused_ = false;
    std::shared_ptr<platform::Label> topLabel_;
    std::shared_ptr<platform::GradientProgressBar> progressBarComponent_;
    std::shared_ptr<platform::Label> procentLabel_;
};

}  // namespace velmora
