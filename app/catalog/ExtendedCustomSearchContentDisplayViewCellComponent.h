#pragma once
// A row of the search drop-down: one item title on one line, truncated at the tail, on a
// clear background. Main thread only.
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/kit/TableView.h"

namespace velmora {

class ExtendedCustomSearchContentDisplayViewCellComponent : public platform::TableViewCell {
public:
    static std::string reuseIdentifier() { return "ExtendedCustomSearchContentDisplayViewCellComponent"; }

    explicit ExtendedCustomSearchContentDisplayViewCellComponent(const platform::Rect& frame = {});

    platform::Label& cellName() { return *cellName_; }

    void updateConstraints() override;

private:
    std::shared_ptr<platform::Label> cellName_;
    bool constraintsMade_ = false;
};

}  // namespace velmora
