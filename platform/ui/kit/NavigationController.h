#pragma once
// NavigationController: a stack of screens, the top one shown. Pushing slides the new screen
// in from the trailing edge (when animated); popping reverses it. Its bar is transparent and
// shows the top screen's title and a back button when there is something to go back to.
// Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/ViewController.h"

namespace platform {

class NavigationController : public ViewController {
public:
    NavigationController() = default;
    explicit NavigationController(std::shared_ptr<ViewController> rootViewController);

    std::vector<std::shared_ptr<ViewController>> viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    std::shared_ptr<ViewController> popViewController(bool animated);

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    View* navigationBar() const { return bar_.get(); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

protected:
    std::vector<ViewController*> childrenForAppearance() const override;

private:
    void show(const std::shared_ptr<ViewController>& incoming, const std::shared_ptr<ViewController>& outgoing,
              bool animated, bool forward);
    void updateBar();
    void backTapped();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<View> bar_;
    std::shared_ptr<Label> barTitle_;
    std::shared_ptr<Button> backButton_;
    bool barHidden_ = false;
};

}  // namespace platform
