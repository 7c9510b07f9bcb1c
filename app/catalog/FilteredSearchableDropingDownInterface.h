#pragma once
// The search drop-down under the top bar: a dark blurred, rounded panel listing the titles of
// filteredResults, one row each. Picking a row calls onDismissCompl with that item; the
// drop-down does not hide itself. The catalog screen sets the results, reloads resultsTable,
// shows or hides the panel and sets its height. It is its table's data source and delegate, so
// make it with make(). Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "app/data/MainStruct.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/kit/TableView.h"

namespace velmora {

class FilteredSearchableDropingDownInterface : public platform::View,
                                               public platform::TableViewDataSource,
                                               public platform::TableViewDelegate {
public:
    static std::shared_ptr<FilteredSearchableDropingDownInterface> make(const platform::Rect& frame = {});
    explicit FilteredSearchableDropingDownInterface(const platform::Rect& frame = {});

    std::shared_ptr<platform::TableView> resultsTable;
    std::function<void(const MainStruct&)> onDismissCompl = [](const MainStruct&) {};
    std::vector<MainStruct> filteredResults;

    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAt(platform::TableView& tableView,
                                                          const platform::IndexPath& indexPath) override;
    void didSelectRowAt(platform::TableView&, const platform::IndexPath& indexPath) override;

    void updateConstraints() override;

private:
    std::shared_ptr<platform::VisualEffectView> blur_;
    bool constraintsMade_ = false;
};

}  // namespace velmora
