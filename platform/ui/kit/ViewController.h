#pragma once
// ViewController: owns one screen's root view, made on first use (loadView, then viewDidLoad),
// and gets the screen's life-cycle calls: viewWillAppear / viewDidAppear when its view comes
// on screen, viewWillDisappear / viewDidDisappear when it goes, viewWillLayoutSubviews /
// viewDidLayoutSubviews around each layout of its view. Containers (navigation and tab bar
// controllers) pass the appearance calls on to the child they show.
//
// Modal presentation: present() puts another controller's view over the whole window, from
// the bottom when animated; full-screen presentation takes the presenting screen away (it
// gets viewWillDisappear), over-full-screen (and the sheet styles) leaves it underneath.
// dismiss() reverses it; the completion runs when the transition has finished.
//
// Ownership: make controllers with std::make_shared. A controller owns its view, its children
// and the controller it presents; parent and presenting controllers are not owned.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class NavigationController;
class TabBarController;
class Window;

enum class ModalPresentationStyle {
    fullScreen = 0,
    pageSheet = 1,
    formSheet = 2,
    currentContext = 3,
    custom = 4,
    overFullScreen = 5,
    overCurrentContext = 6,
    popover = 7,
    automatic = -2
};

// Placement of a popover-style presentation (kept for screens that set it; on this platform
// popovers are shown over the full screen).
struct PopoverPresentationController {
    View* sourceView = nullptr;
    Rect sourceRect;
    unsigned permittedArrowDirections = 0;  // none
};

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The root view, loaded on first use.
    View* view();
    std::shared_ptr<View> viewHandle();
    bool isViewLoaded() const { return view_ != nullptr; }
    // For loadView overrides; a view of another class gets no layout callbacks.
    void setView(std::shared_ptr<View> view);
    void loadViewIfNeeded() { view(); }

    // Life cycle. Overrides call the base first.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    const std::string& title() const { return title_; }
    virtual void setTitle(std::string title);

    // Moves the safe area of the view (and of its subviews) inwards, on top of the room that
    // containers take for their bars (a tab bar controller adds its bar's height at the bottom).
    EdgeInsets additionalSafeAreaInsets() const { return additionalSafeAreaInsets_; }
    void setAdditionalSafeAreaInsets(const EdgeInsets& insets);

    // Containment.
    ViewController* parent() const { return parent_; }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    void addChild(std::shared_ptr<ViewController> child);
    void removeFromParent();
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Modal presentation.
    ModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { modalPresentationStyle_ = style; }
    PopoverPresentationController* popoverPresentationController();
    void present(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion = {});
    void dismiss(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return presented_.get(); }
    ViewController* presentingViewController() const { return presenting_; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // Whether the view is on screen (between viewWillAppear and viewWillDisappear).
    bool isVisible() const { return appearance_ == Appearance::appearing || appearance_ == Appearance::appeared; }

    // Appearance, sent by whoever shows or hides this controller's view (windows, containers,
    // presentations); passed on to the children that are shown.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // The window the view is in, if any.
    Window* window() const;

protected:
    // The children that are on screen with this controller (containers override).
    virtual std::vector<ViewController*> childrenForAppearance() const;
    // Containers: the room their bars take over a child's view, added to its safe area.
    static void setSafeAreaInsetsForBars(ViewController& child, const EdgeInsets& insets);

private:
    friend class ControllerRootView;
    enum class Appearance { disappeared, appearing, appeared, disappearing };
    void finishPresentation(std::function<void()> completion);
    void applySafeAreaInsets();
    void removeFromPresentationChain();

    std::shared_ptr<View> view_;
    std::string title_;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    ModalPresentationStyle modalPresentationStyle_ = ModalPresentationStyle::automatic;
    std::unique_ptr<PopoverPresentationController> popover_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    Appearance appearance_ = Appearance::disappeared;
    bool appearanceAnimated_ = false;
    bool loading_ = false;
    EdgeInsets additionalSafeAreaInsets_;
    EdgeInsets barInsets_;
};

// The root view made by ViewController::loadView: it tells its controller about layout.
class ControllerRootView : public View {
public:
    explicit ControllerRootView(ViewController* controller, const Rect& frame);
    void layoutSubviews() override;
    void didLayoutSubviews() override;
    ViewController* controller() const { return controller_; }

private:
    friend class ViewController;
    ViewController* controller_;
};

}  // namespace platform
