/*
 * Exercises the constraint solver on its own. Constraints over named variables each carry a
 * relation, a right-hand side and a strength, and updateVariables writes the solution back into
 * the variables. Removing a constraint, refusing an unsatisfiable one and rejecting a duplicate
 * all leave the solver ready for further incremental changes.
 */
#include <gtest/gtest.h>

#include "platform/ui/ConstraintSolver.h"

using namespace platform;

TEST(ConstraintSolver, SolvesEqualitiesInequalitiesAndStrengths) {
    ConstraintSolver s;
    SolverVariable x("x"), y("y");
    s.addConstraint({x, SolverRelation::greaterOrEqual, 10, strength::required});
    s.addConstraint({SolverExpression(x) + y, SolverRelation::equal, 100, strength::required});
    s.addConstraint({x, SolverRelation::equal, 70, strength::weak});
    // x + y = 100 is required, and strong y = 50 beats weak x = 70, so x = 100 - 50 = 50, which
    // also meets x >= 10.
    s.addConstraint({y, SolverRelation::equal, 50, strength::strong});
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
    // Removing the strong constraint returns true. Trying again returns false because it is no
    // longer held.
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
    // a = 10 and b = a + 5 fix b at 15, so both b = 40 and b <= 12 are refused. Refused
    // constraints are not kept, as the count of 2 shows.
    EXPECT_EQ(s.addConstraint({b, SolverRelation::equal, 40, strength::required}),
              ConstraintSolver::AddResult::unsatisfiable);
    EXPECT_EQ(s.addConstraint({b, SolverRelation::lessOrEqual, 12, strength::required}),
              ConstraintSolver::AddResult::unsatisfiable);
    EXPECT_EQ(s.constraintCount(), 2u);
    s.updateVariables();
    EXPECT_DOUBLE_EQ(b.value(), 15);
    // Still incremental after the refusals.
    SolverConstraint wider(b, SolverRelation::greaterOrEqual, 14, strength::required);
    EXPECT_EQ(s.addConstraint(wider), ConstraintSolver::AddResult::added);
    // b >= 14 already holds at 15 and is added; adding the same constraint again is reported as a
    // duplicate.
    EXPECT_EQ(s.addConstraint(wider), ConstraintSolver::AddResult::duplicate);
    s.updateVariables();
    EXPECT_DOUBLE_EQ(b.value(), 15);
}

TEST(ConstraintSolver, PrioritiesMapOntoIncreasingStrengths) {
    EXPECT_EQ(strength::fromPriority(1000), strength::required);
    EXPECT_LT(strength::fromPriority(250), strength::fromPriority(251));
    EXPECT_LT(strength::fromPriority(749), strength::fromPriority(750));
    EXPECT_LT(strength::fromPriority(999), strength::required);
    // A higher priority beats two errors of a much lower one.
    ConstraintSolver s;
    SolverVariable x("x"), y("y");
    // x and y are tied equal. Choosing 30 leaves two priority-250 errors of 20 each but meets the
    // 750 constraint, so the higher strength wins over the sum of the lower ones.
    s.addConstraint({SolverExpression(x) - y, SolverRelation::equal, 0, strength::required});
    s.addConstraint({x, SolverRelation::equal, 10, strength::fromPriority(250)});
    s.addConstraint({y, SolverRelation::equal, 10, strength::fromPriority(250)});
    s.addConstraint({x, SolverRelation::equal, 30, strength::fromPriority(750)});
    s.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 30);
}
