#pragma once
// TabBarController: shows one of its screens at a time, chosen by selectedIndex, with a bar
// of buttons (one per screen, titled by the screen's title) along the bottom. Screens that
// draw a bar of their own hide this one (tabBar()->setHidden(true)). The screens' views load
// when first shown. The screens' views fill the controller's view, under the bar; the bar's
// height joins their safe area, so scroll views inside keep their content clear of it.
// Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/StackView.h"
#include "platform/ui/kit/ViewController.h"

namespace platform {

class TabBar : public View {
public:
    TabBar();
    void setItems(const std::vector<std::string>& titles, std::size_t selected);
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
    std::function<void(std::size_t)> onSelect;
    void layoutSubviews() override;

private:
    std::vector<std::shared_ptr<Button>> buttons_;
};

class TabBarController : public ViewController {
public:
    TabBarController() = default;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return controllers_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    std::size_t selectedIndex() const { return selected_; }
    // Out-of-range indexes are ignored.
    void setSelectedIndex(std::size_t index);
    ViewController* selectedViewController() const;

    TabBar* tabBar();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

protected:
    std::vector<ViewController*> childrenForAppearance() const override;

private:
    void showSelected(ViewController* previous);
    void refreshBar();

    std::vector<std::shared_ptr<ViewController>> controllers_;
    std::size_t selected_ = 0;
    std::shared_ptr<TabBar> bar_;
    ViewController* shown_ = nullptr;
};

}  // namespace platform
