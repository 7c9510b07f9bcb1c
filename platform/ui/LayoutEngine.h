#pragma once
// The constraint engine of one view tree, owned by the tree's topmost view. It mirrors the
// tree's active constraints and the constraints it makes from frames (autoresizing masks),
// intrinsic sizes and layout guides into a ConstraintSolver, adding and removing only what
// changed since the last pass. A required constraint that cannot hold is logged once and left
// out. Main thread only; used by View's layout pass.
#include <unordered_map>
#include <vector>

#include "platform/ui/ConstraintSolver.h"
#include "platform/ui/View.h"

namespace platform {

struct View::EngineState {
    LayoutEngine* engine = nullptr;
    bool generatedDirty = true;
    double measuredWidth = -1;  // width the intrinsic height was measured for
    EdgeInsets safeAreaInsets;  // as given to the safe-area guide
};

class LayoutEngine {
public:
    explicit LayoutEngine(View& root);
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    void markDirty() { dirty_ = true; }
    bool isDirty() const { return dirty_; }
    // Brings the solver up to date with the tree and solves; marks the superviews of views
    // whose frames changed as needing layout.
    void solveIfNeeded();
    // The solved frame of `view` in its superview's coordinates.
    Rect solvedFrame(const View& view) const;
    bool manages(const View& view) const;
    void viewDestroyed(View* view);
    std::size_t constraintCount() const { return solver_.constraintCount(); }

private:
    struct Entry {
        LayoutConstraintPtr constraint;
        SolverConstraint solved;  // null when refused
        std::uint64_t revision = 0;
    };
    void sync();
    void rebuildGenerated(View& view, std::vector<SolverConstraint>& out);
    void addOrLog(const SolverConstraint& c);
    SolverConstraint translate(const LayoutConstraint& c) const;
    void afterSolve();

    View& root_;
    ConstraintSolver solver_;
    std::unordered_map<const LayoutConstraint*, Entry> constraints_;
    std::unordered_map<View*, std::vector<SolverConstraint>> generated_;
    std::vector<View*> views_;  // preorder, from the last sync
    bool dirty_ = true;
};

}  // namespace platform
