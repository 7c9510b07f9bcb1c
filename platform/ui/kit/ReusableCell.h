#pragma once
// ReusableCell: the base of collection view and table view cells. A cell is made by its list
// view from a registered class, handed out for an index path, and put back into a queue of
// its reuse identifier when its item scrolls away, to be handed out again after
// prepareForReuse(). Cells are laid out in their own bounds; content goes into contentView().
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"
#include "platform/ui/kit/IndexPath.h"

namespace platform {

class ReusableCell : public View {
public:
    explicit ReusableCell(const Rect& frame = {});

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Holds what the cell shows; fills the cell.
    View* contentView() const { return contentView_.get(); }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    // Called before the cell is handed out again; overrides call the base.
    virtual void prepareForReuse();

    void layoutSubviews() override;

private:
    friend class ItemListView;
    std::string reuseIdentifier_;
    // Where the cell was shown when its list was reloaded: it is handed out there again.
    std::optional<IndexPath> shownAtReload_;
    std::shared_ptr<View> contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace platform
