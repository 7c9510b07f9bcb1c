/*
 * Runs the loading screen. viewDidLoad lays out the lazily made title, progress bar and percent
 * label, and wires the shared reachability controller's callbacks to the pause flag.
 * viewWillAppear starts a repeating timer only when the connectivity monitor reports access. Each
 * tick that finds the screen alive and unpaused posts one animationStep to the main run loop,
 * which advances the Counters shared by that timer's closures. After kTickCount steps the timer is
 * dropped, and the factory's screen becomes the root of the first window.
 */
#include "app/shell/IntricateProgressLoaderViewController.h"

#include "app/shell/AdvancedProfessionalFontSelectionProviderSystem.h"
#include "app/shell/AppColors.h"
#include "app/shell/ReplaceRootViewController.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetworkReachabilityMonitor.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"

namespace velmora {

using namespace platform;

namespace {

bool isPad() { return Device::current().isPad(); }

// Bold 24 on tablet, semi-bold 18 on phone; both labels use it.
Font loadingFont() {
    return AdvancedProfessionalFontSelectionProviderSystem::fontForStyle(isPad() ? FontStyle::bold24
                                                                                 : FontStyle::semiBold18);
}

// Constraints are left to the caller, since autoresizing masks are turned off here.
std::shared_ptr<Label> loadingLabel(const std::string& text, const std::string& id) {
    auto label = View::make<Label>();
    label->setTextColor(primaryText());
    label->setText(text);
    label->setTextAlignment(TextAlignment::center);
    label->setFont(loadingFont());
    label->setAccessibilityIdentifier(id);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

}  // namespace

// Made fresh at each start and owned by that start's timer action, so that a new start counts
// from zero. `finished` keeps a step queued behind the last one from acting.
struct IntricateProgressLoaderViewController::Counters {
    // Cycles 1, 2, 3, 0 over the steps; it is the number of dots after the title.
    int dotCount = 0;
    // Steps taken so far; reaching kTickCount ends the run.
    int tickCount = 0;
    // Grows by kProgressPerTick each step: 0.0333 after one step, shown as 3%.
    float progress = 0;
    bool finished = false;
};

// The monitor is passed as a function, so it is fetched each time viewWillAppear asks rather than
// held.
IntricateProgressLoaderViewController::IntricateProgressLoaderViewController(NextScreenFactory makeNextScreen)
    : IntricateProgressLoaderViewController(std::move(makeNextScreen),
                                            ReachabilityContollerForInternetObservering::shared(),
                                            []() -> NetworkStatusMonitoringServiceImplementation& {
                                                return NetworkStatusMonitoringServiceImplementation::shared();
                                            }) {}

IntricateProgressLoaderViewController::IntricateProgressLoaderViewController(
    NextScreenFactory makeNextScreen, std::shared_ptr<ReachabilityContollerForInternetObservering> reachability,
    std::function<NetworkStatusMonitoringServiceImplementation&()> monitor)
    : makeNextScreen_(std::move(makeNextScreen)),
      reachability_(std::move(reachability)),
      monitor_(std::move(monitor)) {}

// Stops the timer, so it fires no more once the screen is gone.
IntricateProgressLoaderViewController::~IntricateProgressLoaderViewController() {
    if (simulationTimer_) simulationTimer_->invalidate();
}

// Made on first call; later steps reuse the same label.
Label& IntricateProgressLoaderViewController::topLabel() {
    if (!topLabel_) topLabel_ = loadingLabel(localizedString("Loading"), "loading.title");
    return *topLabel_;
}

Label& IntricateProgressLoaderViewController::procentLabel() {
    if (!procentLabel_) procentLabel_ = loadingLabel("0%", "loading.percent");
    return *procentLabel_;
}

GradientProgressBar& IntricateProgressLoaderViewController::progressBarComponent() {
    if (progressBarComponent_) return *progressBarComponent_;
    progressBarComponent_ = View::make<GradientProgressBar>();
    progressBarComponent_->setClipsToBounds(true);
    // Half the bar height (72 / 2 = 36 and 48 / 2 = 24), so the ends are fully round.
    progressBarComponent_->layer().setCornerRadius(isPad() ? 36 : 24);
    progressBarComponent_->layer().setBorderWidth(2);
    progressBarComponent_->layer().setBorderColor(accentGradient().front());
    progressBarComponent_->setBackgroundColor(accentPurple().withAlphaComponent(0.2));
    progressBarComponent_->setGradientColors(accentGradient());
    progressBarComponent_->setAccessibilityIdentifier("loading.progressBar");
    progressBarComponent_->setTranslatesAutoresizingMaskIntoConstraints(false);
    return *progressBarComponent_;
}

void IntricateProgressLoaderViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    View& root = *view();
    root.setSemanticContentAttribute(SemanticContentAttribute::unspecified);
    applyScreenBackground(root);

    const bool pad = isPad();
    Label& title = topLabel();
    GradientProgressBar& bar = progressBarComponent();
    Label& percent = procentLabel();
    // Mirrored under right-to-left so the fill grows from the right; the labels are siblings and
    // keep readable text.
    if (root.effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::rightToLeft)
        bar.setTransform(AffineTransform::scale(-1, 1));
    root.addSubview(title.self());
    root.addSubview(bar.self());
    root.addSubview(percent.self());
    const double labelInset = pad ? 32 : 16;
    const double barInset = pad ? 130 : 16;
    LayoutConstraint::activate({
        title.leadingAnchor().constraintEqualTo(root.leadingAnchor(), labelInset),
        title.trailingAnchor().constraintEqualTo(root.trailingAnchor(), -labelInset),
        title.bottomAnchor().constraintEqualTo(bar.topAnchor(), -12),
        bar.leadingAnchor().constraintEqualTo(root.leadingAnchor(), barInset),
        bar.trailingAnchor().constraintEqualTo(root.trailingAnchor(), -barInset),
        bar.centerYAnchor().constraintEqualTo(root.centerYAnchor()),
        bar.heightAnchor().constraintEqualToConstant(pad ? 72 : 48),
        percent.centerXAnchor().constraintEqualTo(bar.centerXAnchor()),
        percent.centerYAnchor().constraintEqualTo(bar.centerYAnchor()),
    });
    bar.setProgress(0, true);

    // One registration of the shared controller, however many loading screens were made.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.removeObserver(reachability_.get());
    center.addObserver(
        reachability_, &ReachabilityContollerForInternetObservering::handleNetworkStatusChangeEventAndUpdateWithNote,
        NetworkReachabilityMonitor::kReachabilityChangedNotification, reachability_->networkReachability().get());
    std::weak_ptr<IntricateProgressLoaderViewController> weak =
        std::static_pointer_cast<IntricateProgressLoaderViewController>(shared_from_this());
    // The completion callback sets the pause flag; ticks that see it post no step, so tickCount
    // stops.
    reachability_->setCompletion([weak] {
        if (auto screen = weak.lock()) screen->isDownloadProcessPaused_ = true;
    });
    // Clearing the flag lets the next tick post a step again; ticks missed while paused are not
    // made up.
    reachability_->setIsActiveInternet([weak] {
        auto screen = weak.lock();
        if (screen && screen->isDownloadProcessPaused_) screen->isDownloadProcessPaused_ = false;
    });
}

void IntricateProgressLoaderViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Without access no timer starts, and the screen stays at 0% until a later appearance finds
    // access.
    if (monitor_().modulatedNetworkAvailabilityMapping_isAccessible()) startAnimation();
}

void IntricateProgressLoaderViewController::startAnimation() {
    // Reset so that a restart is not born paused.
    isDownloadProcessPaused_ = false;
    // A second start replaces the running animation rather than running beside it.
    if (simulationTimer_) simulationTimer_->invalidate();
    auto counters = std::make_shared<Counters>();
    std::weak_ptr<IntricateProgressLoaderViewController> weak =
        std::static_pointer_cast<IntricateProgressLoaderViewController>(shared_from_this());
    // The closure holds the screen weakly and the counters strongly, so the counters live exactly
    // as long as this timer's closures.
    simulationTimer_ = Timer::scheduledTimer(seconds(kTickInterval), Timer::Repeats::yes, [weak, counters](Timer&) {
        auto screen = weak.lock();
        // Paused ticks are dropped rather than queued, so a pause delays the end by its own
        // length.
        if (!screen || screen->isDownloadProcessPaused_) return;
        RunLoop::main().post([weak, counters] {
            if (auto screen = weak.lock()) screen->animationStep(*counters);
        });
    });
}

// First step: dotCount 1 ("Loading."), progress 0.0333, "3%". The fourth step wraps dotCount to 0
// and shows no dots.
void IntricateProgressLoaderViewController::animationStep(Counters& counters) {
    if (counters.finished) return;
    counters.dotCount = (counters.dotCount + 1) % 4;
    counters.tickCount += 1;
    topLabel().setText(localizedString("Loading") + std::string(static_cast<std::size_t>(counters.dotCount), '.'));
    counters.progress += kProgressPerTick;
    progressBarComponent().setProgress(counters.progress, true);
    // Truncates rather than rounds: 0.0666 shows as 6%.
    procentLabel().setText(std::to_string(static_cast<int>(counters.progress * 100)) + "%");
    if (counters.tickCount < kTickCount) return;

    // Set first, so that steps still queued on the run loop return at once.
    counters.finished = true;
    if (simulationTimer_) simulationTimer_->invalidate();
    // Reset so simulationTimer() reports no timer after the end.
    simulationTimer_.reset();
    // Without a factory the screen stays on its last step.
    if (makeNextScreen_) replaceRootViewController(Application::shared(), makeNextScreen_());
}

}  // namespace velmora
