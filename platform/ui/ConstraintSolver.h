#pragma once
// An incremental Cassowary linear-constraint solver: the dual simplex method over a tableau
// with required constraints as hard rows and weaker ones as weighted error terms in the
// objective. Constraints can be added and removed one at a time; values are read after
// updateVariables().
//
// Ownership: variables and constraints are small shared handles; identity is the handle's
// pointer. The solver keeps the handles it was given while they are added.
// Threads: one solver is used by one thread at a time (the main thread for view layout).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class SolverVariable {
public:
    SolverVariable() : data_(std::make_shared<State>()) {}
    explicit SolverVariable(std::string name) : data_(std::make_shared<State>()) { data_->name = std::move(name); }
    double value() const { return data_->value; }
    void setValue(double v) const { data_->value = v; }
    const std::string& name() const { return data_->name; }
    const void* identity() const { return data_.get(); }
    friend bool operator==(const SolverVariable& a, const SolverVariable& b) { return a.data_ == b.data_; }
    friend bool operator<(const SolverVariable& a, const SolverVariable& b) { return a.data_ < b.data_; }

private:
    struct State {
        std::string name;
        double value = 0;
    };
    std::shared_ptr<State> data_;
};

struct SolverTerm {
    SolverVariable variable;
    double coefficient = 1;
};

// sum(coefficient * variable) + constant
struct SolverExpression {
    std::vector<SolverTerm> terms;
    double constant = 0;

    SolverExpression() = default;
    SolverExpression(double c) : constant(c) {}  // NOLINT: numbers read as expressions
    SolverExpression(const SolverVariable& v, double coefficient = 1) : terms{{v, coefficient}} {}  // NOLINT
    SolverExpression& operator+=(const SolverExpression& o);
    SolverExpression& operator-=(const SolverExpression& o);
    SolverExpression& operator*=(double k);
    double value() const;
};
SolverExpression operator+(SolverExpression a, const SolverExpression& b);
SolverExpression operator-(SolverExpression a, const SolverExpression& b);
SolverExpression operator*(SolverExpression a, double k);
SolverExpression operator*(double k, SolverExpression a);

enum class SolverRelation { lessOrEqual, equal, greaterOrEqual };

// Strengths: required constraints must hold; the others are weights in the objective.
namespace strength {
inline constexpr double required = 1001001000.0;
inline constexpr double strong = 1000000.0;
inline constexpr double medium = 1000.0;
inline constexpr double weak = 1.0;
// Maps a layout priority 1...1000 onto a strength: 1000 is required; below it the weight grows
// tenfold every ~111 priority points (250 -> ~1.8e2, 750 -> ~5.7e6, 999 -> 1e9), so that a higher
// priority outweighs many errors of lower ones.
double fromPriority(double priority);
}  // namespace strength

// expression (relation) 0, with a strength and a label for messages.
class SolverConstraint {
public:
    SolverConstraint() = default;
    SolverConstraint(SolverExpression lhs, SolverRelation relation, SolverExpression rhs, double strength,
                     std::string label = {});
    const SolverExpression& expression() const { return data_->expression; }
    SolverRelation relation() const { return data_->relation; }
    double strength() const { return data_->strength; }
    const std::string& label() const { return data_->label; }
    bool isNull() const { return !data_; }
    const void* identity() const { return data_.get(); }
    friend bool operator<(const SolverConstraint& a, const SolverConstraint& b) { return a.data_ < b.data_; }
    friend bool operator==(const SolverConstraint& a, const SolverConstraint& b) { return a.data_ == b.data_; }

private:
    struct State {
        SolverExpression expression;
        SolverRelation relation = SolverRelation::equal;
        double strength = strength::required;
        std::string label;
    };
    std::shared_ptr<const State> data_;
};

class ConstraintSolver {
public:
    enum class AddResult { added, duplicate, unsatisfiable };

    ConstraintSolver();
    ~ConstraintSolver();
    ConstraintSolver(const ConstraintSolver&) = delete;
    ConstraintSolver& operator=(const ConstraintSolver&) = delete;

    // Adds a constraint. A required constraint that cannot hold together with the required
    // constraints already added is refused (unsatisfiable) and leaves the solver unchanged.
    AddResult addConstraint(const SolverConstraint& constraint);
    // False when the constraint was not added.
    bool removeConstraint(const SolverConstraint& constraint);
    bool hasConstraint(const SolverConstraint& constraint) const;
    // Writes the current solution into every variable that appears in a constraint.
    void updateVariables();
    void reset();
    std::size_t constraintCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
