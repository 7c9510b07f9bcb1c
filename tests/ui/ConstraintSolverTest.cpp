/*
 * Exercises ConstraintSolver through its public calls: constraints of different strengths are
 * added and removed, updateVariables() writes the results into the SolverVariables, and their
 * values are checked. The cases cover strength ordering, a weaker constraint taking over after a
 * stronger one is removed, conflicting required constraints being refused while the solver stays
 * usable, the mapping from priorities to strengths, redundant and zero-coefficient terms, and a
 * randomized run that checks required constraints keep holding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/ui/ConstraintSolver.h"

using namespace platform;

TEST(ConstraintSolver, SolvesEqualitiesInequalitiesAndStrengths) {
    ConstraintSolver s;
    SolverVariable x("x"), y("y");
    s.addConstraint({x, SolverRelation::greaterOrEqual, 10, strength::required});
    s.addConstraint({SolverExpression(x) + y, SolverRelation::equal, 100, strength::required});
    s.addConstraint({x, SolverRelation::equal, 70, strength::weak});
    s.addConstraint({y, SolverRelation::equal, 50, strength::strong});
    // With x+y=100 required, the strong y=50 beats the weak x=70, so y=50 and x=100-50=50, which
    // also meets x>=10.
    s.updateVariables();
    EXPECT_DOUBLE_EQ(y.value(), 50);
    EXPECT_DOUBLE_EQ(x.value(), 50);
}

TEST(ConstraintSolver, RemovingAConstraintRestoresTheWeakerOne) {
    ConstraintSolver s;
    SolverVariable w("w");
    SolverConstraint weak(w, SolverRelation::equal, 40, strength::weak);
    SolverConstraint strong(w, SolverRelation::equal, 90, strength::strong);
    s.addConstraint(weak);
    s.addConstraint(strong);
    s.updateVariables();
    EXPECT_DOUBLE_EQ(w.value(), 90);
    // removeConstraint() takes the object that was added; removing it a second time returns false.
    EXPECT_TRUE(s.removeConstraint(strong));
    s.updateVariables();
    EXPECT_DOUBLE_EQ(w.value(), 40);
    EXPECT_FALSE(s.removeConstraint(strong));
}

TEST(ConstraintSolver, RefusesAConflictingRequiredConstraintAndStaysUsable) {
    ConstraintSolver s;
    SolverVariable a("a"), b("b");
    s.addConstraint({a, SolverRelation::equal, 10, strength::required});
    s.addConstraint({b, SolverRelation::equal, SolverExpression(a) + 5, strength::required});
    // With a=10 and b=a+5 required, b must be 15, so b=40 and b<=12 both contradict it; both are
    // refused and the count stays at 2.
    EXPECT_EQ(s.addConstraint({b, SolverRelation::equal, 40, strength::required}),
              ConstraintSolver::AddResult::unsatisfiable);
    EXPECT_EQ(s.addConstraint({b, SolverRelation::lessOrEqual, 12, strength::required}),
              ConstraintSolver::AddResult::unsatisfiable);
    EXPECT_EQ(s.constraintCount(), 2u);
    s.updateVariables();
    EXPECT_DOUBLE_EQ(b.value(), 15);
    // Still incremental after the refusals.
    SolverConstraint wider(b, SolverRelation::greaterOrEqual, 14, strength::required);
    // b>=14 agrees with b=15. Adding the same constraint again returns duplicate and leaves the
    // result at 15.
    EXPECT_EQ(s.addConstraint(wider), ConstraintSolver::AddResult::added);
    EXPECT_EQ(s.addConstraint(wider), ConstraintSolver::AddResult::duplicate);
    s.updateVariables();
    EXPECT_DOUBLE_EQ(b.value(), 15);
}

TEST(ConstraintSolver, PrioritiesMapOntoIncreasingStrengths) {
    // Priority 1000 maps to required; the strength rises across 250 and across 750, and 999 stays
    // below required.
    EXPECT_EQ(strength::fromPriority(1000), strength::required);
    EXPECT_LT(strength::fromPriority(250), strength::fromPriority(251));
    EXPECT_LT(strength::fromPriority(749), strength::fromPriority(750));
    EXPECT_LT(strength::fromPriority(999), strength::required);
    // A higher priority beats two errors of a much lower one.
    ConstraintSolver s;
    SolverVariable x("x"), y("y");
    // With x=y required, meeting the 750 constraint at 30 leaves both 250 constraints off by 20,
    // yet x ends at 30.
    s.addConstraint({SolverExpression(x) - y, SolverRelation::equal, 0, strength::required});
    s.addConstraint({x, SolverRelation::equal, 10, strength::fromPriority(250)});
    s.addConstraint({y, SolverRelation::equal, 10, strength::fromPriority(250)});
    s.addConstraint({x, SolverRelation::equal, 30, strength::fromPriority(750)});
    s.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 30);
}

// Two required constraints that say the same thing: taking either away leaves the other in force.
TEST(ConstraintSolver, RemovingOneOfTwoRedundantRequiredConstraintsKeepsTheOther) {
    ConstraintSolver s;
    SolverVariable v("v"), w("w");
    SolverConstraint twice(2 * SolverExpression(v), SolverRelation::equal, 142, strength::required);
    s.addConstraint(twice);
    s.addConstraint({2 * SolverExpression(w) - v, SolverRelation::equal, 29, strength::weak});
    s.addConstraint({v, SolverRelation::equal, 71, strength::required});
    // This strength is given as a plain number instead of a named strength.
    s.addConstraint({3 * SolverExpression(w), SolverRelation::equal, 68, 5682101.9});
    ASSERT_TRUE(s.removeConstraint(twice));
    s.updateVariables();
    EXPECT_NEAR(v.value(), 71, 1e-9);
}

// A term with a zero coefficient names no variable: removing its constraint must not drop a
// variable that another constraint holds.
TEST(ConstraintSolver, AZeroCoefficientTermDoesNotCountAsAUse) {
    ConstraintSolver s;
    SolverVariable v("v");
    // 0*v-77>=0 can never hold, so as a weak constraint it only adds error; once it is removed,
    // 2v=78 gives v=39.
    SolverConstraint nothing(SolverExpression(v, 0.0) - 77, SolverRelation::greaterOrEqual, 0, strength::weak);
    s.addConstraint(nothing);
    s.addConstraint({2 * SolverExpression(v), SolverRelation::equal, 78, strength::required});
    ASSERT_TRUE(s.removeConstraint(nothing));
    s.updateVariables();
    EXPECT_NEAR(v.value(), 39, 1e-9);
}

// Random additions and removals of constraints of every strength, with strengths far apart:
// the required ones always hold, and rounding never reads as an unbounded objective.
TEST(ConstraintSolver, RandomEditsKeepRequiredConstraintsAndStayBounded) {
    LogCapture log;
    const double strengths[] = {
        strength::required,          strength::strong,           strength::medium, strength::weak,
        strength::fromPriority(750), strength::fromPriority(250)};
    // Uses 2000 seeds, each with a fresh solver, 6 variables and 60 steps, so a failure can be
    // reproduced from the printed seed.
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        ConstraintSolver s;
        std::vector<SolverVariable> variables(6);
        std::vector<SolverConstraint> active;
        for (int step = 0; step < 60; ++step) {
            // While constraints are active, about one step in three removes a random one; the
            // other steps build a new one.
            if (!active.empty() && pick(3) == 0) {
                const auto at = active.begin() + pick(static_cast<int>(active.size()));
                s.removeConstraint(*at);
                active.erase(at);
            } else {
                // Coefficients run from 1 to 3 and the constant from -50 to 149; the left side is
                // one variable or the difference of two, and the relation takes the enum's values
                // 0 to 2.
                SolverExpression lhs(variables[static_cast<std::size_t>(pick(6))], pick(3) + 1);
                if (pick(2)) lhs -= SolverExpression(variables[static_cast<std::size_t>(pick(6))], pick(3) + 1);
                SolverConstraint c(lhs, static_cast<SolverRelation>(pick(3)), pick(200) - 50, strengths[pick(6)]);
                // Only constraints reported as added are tracked, so refused and duplicate ones
                // are never checked or removed.
                if (s.addConstraint(c) == ConstraintSolver::AddResult::added) active.push_back(c);
            }
            s.updateVariables();
            for (const SolverConstraint& c : active) {
                // Only required constraints are checked. The test reads expression() as the
                // constraint's two sides moved to one side and compares it with zero, within 1e-6.
                if (c.strength() < strength::required) continue;
                const double value = c.expression().value();
                const bool holds = c.relation() == SolverRelation::equal         ? std::fabs(value) < 1e-6
                                   : c.relation() == SolverRelation::lessOrEqual ? value < 1e-6
                                                                                 : value > -1e-6;
                ASSERT_TRUE(holds) << "seed " << seed << " step " << step << ": " << value;
            }
        }
    }
    // LogCapture holds the solver's log across every seed, and any mention of unbounded fails the
    // test.
    EXPECT_FALSE(log.contains("unbounded"));
}
