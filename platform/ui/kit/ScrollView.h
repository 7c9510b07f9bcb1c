#pragma once
// ScrollView: shows a window onto a larger content area. The content offset is the bounds'
// origin, so subviews are laid out in content coordinates and move as it scrolls. Scrolled by
// the wheel (scrollBy) and by dragging (the window hands a drag over from the touched view),
// kept within the content size and the adjusted content insets; a thin indicator shows the
// position for a moment after each scroll.
// Main thread only.
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace platform {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
};

enum class ScrollViewContentInsetAdjustmentBehavior { automatic, scrollableAxes, never, always };

class ScrollView : public View {
public:
    explicit ScrollView(const Rect& frame = {});
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& insets);
    ScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustment_; }
    void setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior behavior);
    // The content inset plus the safe-area insets the adjustment behaviour adds: all four edges
    // (always), none (never), the edges of the axes that scroll (scrollableAxes: content longer
    // than the view, or bouncing vertically), or the vertical edges and those of a horizontally
    // scrolling axis (automatic). The offsets run from -top/-left to where the content's end
    // with the bottom/right inset meets the view's end, so the content's last part can be
    // scrolled clear of a bar the safe area accounts for.
    EdgeInsets adjustedContentInset() const;

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows);
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows);

    std::weak_ptr<ScrollViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The smallest and largest offsets (the content with its insets just fits).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // Whether there is anything to scroll vertically / horizontally.
    bool canScrollVertically() const;
    bool canScrollHorizontally() const;

    // Scrolls by a distance (positive: towards the end of the content); false when it could not move.
    bool scrollBy(double dx, double dy);
    // Makes `rect` (content coordinates) visible with the least movement.
    void scrollRectToVisible(const Rect& rect, bool animated);

    // Dragging, driven by the window: the finger moved by (dx, dy) points.
    void beginDragging();
    void dragBy(double dx, double dy);
    void endDragging();
    bool isDragging() const { return dragging_; }

    // The indicator is a subview; content views go below it.
    View* verticalScrollIndicator() const { return indicator_.get(); }

    void layoutSubviews() override;
    void didAddSubview(View* subview) override;
    void safeAreaInsetsDidChange() override;

protected:
    // Subclasses react to every offset change (after the bounds moved).
    virtual void contentOffsetDidChange() {}

private:
    Point clamped(Point offset) const;
    void applyOffset(Point offset);
    void flashIndicator();

    Size contentSize_;
    EdgeInsets contentInset_;
    ScrollViewContentInsetAdjustmentBehavior adjustment_ = ScrollViewContentInsetAdjustmentBehavior::automatic;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool dragging_ = false;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<View> indicator_;
    std::shared_ptr<Timer> indicatorTimer_;
    std::shared_ptr<Timer> animationTimer_;
};

}  // namespace platform
