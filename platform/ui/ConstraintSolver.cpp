/*
 * Solves linear layout constraints with an incremental simplex. The operators build expressions,
 * and each constraint is kept as its expression related to zero. A constraint becomes a tableau
 * row with slack, error or dummy symbols, and a non-required one also puts strength-weighted
 * errors into an objective row that the solver keeps minimal. addConstraint() and
 * removeConstraint() change the tableau in place and re-optimize. Variables get values only when
 * updateVariables() copies the basic rows' constants into them, so it must run after changes and
 * before values are read. A required constraint that cannot be met is refused, and the solver
 * rebuilds itself from the constraints it already held.
 */
#include "platform/ui/ConstraintSolver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/foundation/Log.h"

namespace platform {

// Appends terms as they are, so a variable can appear more than once until SolverConstraint merges
// the terms.
SolverExpression& SolverExpression::operator+=(const SolverExpression& o) {
    terms.insert(terms.end(), o.terms.begin(), o.terms.end());
    constant += o.constant;
    return *this;
}

SolverExpression& SolverExpression::operator-=(const SolverExpression& o) {
    for (const auto& t : o.terms) terms.push_back({t.variable, -t.coefficient});
    constant -= o.constant;
    return *this;
}

SolverExpression& SolverExpression::operator*=(double k) {
    for (auto& t : terms) t.coefficient *= k;
    constant *= k;
    return *this;
}

double SolverExpression::value() const {
    double v = constant;
    for (const auto& t : terms) v += t.coefficient * t.variable.value();
    return v;
}

SolverExpression operator+(SolverExpression a, const SolverExpression& b) { return a += b; }
SolverExpression operator-(SolverExpression a, const SolverExpression& b) { return a -= b; }
SolverExpression operator*(SolverExpression a, double k) { return a *= k; }
SolverExpression operator*(double k, SolverExpression a) { return a *= k; }

// Priorities of 1000 and above map to required. The others are clamped to 1 to 999 and spread on a
// log scale: 1 gives 1, 500 gives 10^4.5 (about 31623), and 999 gives 1e9.
double strength::fromPriority(double priority) {
    if (priority >= 1000) return required;
    double p = std::clamp(priority, 1.0, 999.0);
    return std::pow(10.0, 9.0 * (p - 1.0) / 998.0);
}

SolverConstraint::SolverConstraint(SolverExpression lhs, SolverRelation relation, SolverExpression rhs, double strength,
                                   std::string label) {
    // The constraint is stored as lhs - rhs related to zero. For example, x + 10 == 2x becomes
    // terms x and -2x, which merge into -x with constant 10.
    auto state = std::make_shared<State>();
    state->expression = std::move(lhs);
    state->expression -= rhs;
    // Merge repeated variables so that the row sees each once.
    std::vector<SolverTerm> merged;
    for (const auto& t : state->expression.terms) {
        auto it =
            std::find_if(merged.begin(), merged.end(), [&](const SolverTerm& m) { return m.variable == t.variable; });
        if (it == merged.end())
            merged.push_back(t);
        else
            it->coefficient += t.coefficient;
    }
    state->expression.terms = std::move(merged);
    state->relation = relation;
    // A strength above required is capped, so the later checks against strength::required never
    // see more.
    state->strength = std::min(strength, strength::required);
    state->label = std::move(label);
    data_ = std::move(state);
}

namespace {

constexpr double kEpsilon = 1.0e-8;
// True when |v| < 1e-8; cells and terms this small count as absent.
bool nearZero(double v) { return v < 0 ? -v < kEpsilon : v < kEpsilon; }

enum class SymbolType : std::uint8_t { invalid, external, slack, error, dummy };

// Equality and ordering go by id alone. The type says how a symbol may be used: external for a
// variable, slack, error or dummy for a constraint. A default Symbol has id 0 and type invalid and
// stands for no symbol.
struct Symbol {
    std::uint64_t id = 0;
    SymbolType type = SymbolType::invalid;
    bool valid() const { return type != SymbolType::invalid; }
    friend bool operator<(const Symbol& a, const Symbol& b) { return a.id < b.id; }
    friend bool operator==(const Symbol& a, const Symbol& b) { return a.id == b.id; }
};

// A tableau row: constant + sum(coefficient * symbol), cells sorted by symbol id.
class Row {
public:
    explicit Row(double constant = 0) : constant_(constant) {}

    double constant() const { return constant_; }
    const std::vector<std::pair<Symbol, double>>& cells() const { return cells_; }

    void add(double v) { constant_ += v; }

    // Keeps cells sorted and free of zeros. A sum that cancels to near zero removes the cell, and
    // a near-zero new coefficient is never added.
    void insert(Symbol s, double coefficient = 1) {
        auto it = find(s);
        if (it != cells_.end() && it->first == s) {
            it->second += coefficient;
            if (nearZero(it->second)) cells_.erase(it);
        } else if (!nearZero(coefficient)) {
            cells_.insert(it, {s, coefficient});
        }
    }

    // Adds coefficient * other: one merge of the two sorted cell lists.
    void insert(const Row& other, double coefficient = 1) {
        // Small rows go in cell by cell; larger ones go in one linear merge. Example: cells {s1:1,
        // s3:2} plus {s1:-1, s2:4, s4:1} times 1 give {s2:4, s3:2, s4:1}, since s1 cancels out.
        constant_ += other.constant_ * coefficient;
        if (other.cells_.size() <= 2) {
            for (const auto& [s, c] : other.cells_) insert(s, c * coefficient);
            return;
        }
        std::vector<std::pair<Symbol, double>> merged;
        merged.reserve(cells_.size() + other.cells_.size());
        auto a = cells_.begin(), ae = cells_.end();
        auto b = other.cells_.begin(), be = other.cells_.end();
        while (a != ae || b != be) {
            if (b == be || (a != ae && a->first < b->first)) {
                merged.push_back(*a++);
            } else if (a == ae || b->first < a->first) {
                double v = b->second * coefficient;
                if (!nearZero(v)) merged.emplace_back(b->first, v);
                ++b;
            } else {
                double v = a->second + b->second * coefficient;
                if (!nearZero(v)) merged.emplace_back(a->first, v);
                ++a;
                ++b;
            }
        }
        cells_ = std::move(merged);
    }

    void remove(Symbol s) {
        auto it = find(s);
        if (it != cells_.end() && it->first == s) cells_.erase(it);
    }

    void reverseSign() {
        constant_ = -constant_;
        for (auto& cell : cells_) cell.second = -cell.second;
    }

    // Solves the row (== 0) for `s`, which must be in it: s = ...
    void solveFor(Symbol s) {
        auto it = find(s);
        // The row reads 0 = c + a·s + rest, so s = -(c + rest)/a. For 6 + 2s + 4x the coefficient
        // is -0.5, which gives s = -3 - 2x.
        double coefficient = -1.0 / it->second;
        cells_.erase(it);
        constant_ *= coefficient;
        for (auto& cell : cells_) cell.second *= coefficient;
    }

    // The row is lhs = ...; rewrite it as rhs = ...
    void solveFor(Symbol lhs, Symbol rhs) {
        // First moves lhs into the row (0 = c + ... - lhs), then solves that for rhs.
        insert(lhs, -1.0);
        solveFor(rhs);
    }

    double coefficientFor(Symbol s) const {
        auto it = std::lower_bound(cells_.begin(), cells_.end(), s,
                                   [](const std::pair<Symbol, double>& c, Symbol k) { return c.first < k; });
        return it != cells_.end() && it->first == s ? it->second : 0.0;
    }

    // Replaces s with the expression `row` stands for, scaled by s's coefficient. A row without s
    // is left unchanged.
    void substitute(Symbol s, const Row& row) {
        auto it = find(s);
        if (it != cells_.end() && it->first == s) {
            double coefficient = it->second;
            cells_.erase(it);
            insert(row, coefficient);
        }
    }

private:
    std::vector<std::pair<Symbol, double>>::iterator find(Symbol s) {
        return std::lower_bound(cells_.begin(), cells_.end(), s,
                                [](const std::pair<Symbol, double>& c, Symbol k) { return c.first < k; });
    }
    double constant_;
    std::vector<std::pair<Symbol, double>> cells_;
};

// marker is the constraint's slack, dummy or first error symbol, and other is its second error
// symbol, if any. createRow sets them; they are used to pick a subject and later to take the
// constraint out.
struct Tag {
    Symbol marker;
    Symbol other;
};

// The basic rows, keyed by their basic symbol: a flat list (every pivot walks all of them, and
// contiguous rows walk fast) with an index; erasing moves the last row into the gap.
class RowTable {
public:
    using Item = std::pair<Symbol, Row>;
    using iterator = std::vector<Item>::iterator;

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    iterator find(Symbol s) {
        auto it = index_.find(s.id);
        return it == index_.end() ? items_.end() : items_.begin() + static_cast<std::ptrdiff_t>(it->second);
    }
    void emplace(Symbol s, Row row) {
        index_[s.id] = items_.size();
        items_.emplace_back(s, std::move(row));
    }
    // Erasing swaps in the last item and pops the end. The erased slot then holds what was last,
    // so iterators and references into the table are stale after any erase, and callers move a row
    // out before erasing it.
    void erase(iterator it) {
        std::size_t at = static_cast<std::size_t>(it - items_.begin());
        index_.erase(it->first.id);
        if (at + 1 != items_.size()) {
            items_[at] = std::move(items_.back());
            index_[items_[at].first.id] = at;
        }
        items_.pop_back();
    }
    void erase(Symbol s) {
        auto it = find(s);
        if (it != end()) erase(it);
    }

private:
    std::vector<Item> items_;
    std::unordered_map<std::uint64_t, std::size_t> index_;
};

// uses counts the held constraints that name the variable with a non-zero coefficient; the entry
// goes when it reaches zero.
struct VariableEntry {
    SolverVariable variable;
    Symbol symbol;
    int uses = 0;
};

}  // namespace

struct ConstraintSolver::Impl {
    struct Entry {
        SolverConstraint constraint;
        Tag tag;
        std::uint64_t order = 0;
    };
    // Keyed by constraint identity. order records insertion order for the rebuild in
    // addConstraint().
    std::unordered_map<const void*, Entry> constraints;
    std::uint64_t nextOrder = 0;
    std::unordered_map<const void*, VariableEntry> variables;
    RowTable rows;
    Row objective;
    // Set only inside addWithArtificialVariable(), so the pivots made there keep it in step with
    // the tableau.
    std::unique_ptr<Row> artificial;
    // Ids start at 1, so a made symbol never equals the default Symbol with id 0.
    std::uint64_t nextId = 1;
    double largestStrength = strength::weak;  // of the non-required constraints ever added

    Symbol makeSymbol(SymbolType type) { return {nextId++, type}; }

    // The first sight of a variable gives it a fresh external symbol. Its uses stay 0 until
    // addConstraint() counts them.
    Symbol variableSymbol(const SolverVariable& v) {
        auto [it, inserted] = variables.try_emplace(v.identity());
        if (inserted) {
            it->second.variable = v;
            it->second.symbol = makeSymbol(SymbolType::external);
        }
        return it->second.symbol;
    }

    // The constructor has merged repeated terms, so each variable is counted once per constraint.
    void retainVariables(const SolverConstraint& c, int delta) {
        for (const auto& t : c.expression().terms) {
            if (nearZero(t.coefficient)) continue;  // as in createRow: such a term names nothing
            auto it = variables.find(t.variable.identity());
            if (it == variables.end()) continue;
            it->second.uses += delta;
            if (it->second.uses <= 0) {
                // No constraint names the variable any more: a row that only defined it goes too.
                rows.erase(it->second.symbol);
                variables.erase(it);
            }
        }
    }

    Row createRow(const SolverConstraint& c, Tag& tag) {
        // Basic variables are replaced by their rows, so the new row names only non-basic symbols,
        // as every tableau row must.
        const SolverExpression& expr = c.expression();
        Row row(expr.constant);
        for (const auto& term : expr.terms) {
            if (nearZero(term.coefficient)) continue;
            Symbol s = variableSymbol(term.variable);
            auto it = rows.find(s);
            if (it != rows.end())
                row.insert(it->second, term.coefficient);
            else
                row.insert(s, term.coefficient);
        }
        bool required = c.strength() >= strength::required;
        if (!required) largestStrength = std::max(largestStrength, c.strength());
        switch (c.relation()) {
        case SolverRelation::lessOrEqual:
        case SolverRelation::greaterOrEqual: {
            // For ≤, +slack gives expr = -slack ≤ 0; for ≥, -slack gives expr = slack ≥ 0. A
            // non-required one also gets an error with the opposite sign, weighted by its strength
            // in the objective, which lets expr cross the bound at that cost.
            double coefficient = c.relation() == SolverRelation::lessOrEqual ? 1.0 : -1.0;
            Symbol slack = makeSymbol(SymbolType::slack);
            tag.marker = slack;
            row.insert(slack, coefficient);
            if (!required) {
                Symbol error = makeSymbol(SymbolType::error);
                tag.other = error;
                row.insert(error, -coefficient);
                objective.insert(error, c.strength());
            }
            break;
        }
        case SolverRelation::equal:
            // A non-required equality reads expr = plus - minus and pays its strength for either
            // one. A required equality gets a dummy, which enteringSymbol() never picks, so the
            // row stays exact.
            if (!required) {
                Symbol plus = makeSymbol(SymbolType::error);
                Symbol minus = makeSymbol(SymbolType::error);
                tag.marker = plus;
                tag.other = minus;
                row.insert(plus, -1.0);
                row.insert(minus, 1.0);
                objective.insert(plus, c.strength());
                objective.insert(minus, c.strength());
            } else {
                Symbol dummy = makeSymbol(SymbolType::dummy);
                tag.marker = dummy;
                row.insert(dummy);
            }
            break;
        }
        // A basic row's constant is its symbol's value, and slack, error and dummy values must not
        // be negative. Example: required x ≥ 10 is x - 10 - slack, which flips to 10 - x + slack;
        // solving for x then gives x = 10 + slack.
        if (row.constant() < 0) row.reverseSign();
        return row;
    }

    // Any external symbol may become basic whatever its sign. Failing that, a fresh slack or error
    // with a negative coefficient is used: the constant is not negative, so solving for it gives a
    // non-negative value.
    static Symbol chooseSubject(const Row& row, const Tag& tag) {
        for (const auto& [s, c] : row.cells())
            if (s.type == SymbolType::external) return s;
        for (Symbol m : {tag.marker, tag.other})
            if ((m.type == SymbolType::slack || m.type == SymbolType::error) && row.coefficientFor(m) < 0) return m;
        return {};
    }

    // Also true for a row with no cells.
    static bool allDummies(const Row& row) {
        return std::all_of(row.cells().begin(), row.cells().end(),
                           [](const auto& cell) { return cell.first.type == SymbolType::dummy; });
    }

    static Symbol anyPivotableSymbol(const Row& row) {
        for (const auto& [s, c] : row.cells())
            if (s.type == SymbolType::slack || s.type == SymbolType::error) return s;
        return {};
    }

    // Once `symbol` becomes basic, this keeps every row, the objective and (while it exists) the
    // artificial row in terms of non-basic symbols only.
    void substitute(Symbol symbol, const Row& row) {
        for (auto& [s, r] : rows) r.substitute(symbol, row);
        objective.substitute(symbol, row);
        if (artificial) artificial->substitute(symbol, row);
    }

    // The first symbol whose coefficient lowers the objective. Coefficients are sums of
    // products with the strengths, and rounding leaves residues in proportion to the largest
    // strength in play where terms cancel (say, when a constraint's errors are taken out): a
    // coefficient within that tolerance counts as zero, or a residue reads as a direction that
    // improves the objective without bound.
    Symbol enteringSymbol(const Row& objectiveRow) const {
        // With largestStrength at 1e9 the tolerance is 1e-3; at 1e4 or below it stays at 1e-8.
        const double tolerance = std::max(kEpsilon, largestStrength * 1e-12);
        for (const auto& [s, c] : objectiveRow.cells())
            if (s.type != SymbolType::dummy && c < -tolerance) return s;
        return {};
    }

    // The row that limits how far `entering` can grow. A dummy that is basic stands for a
    // required equality made redundant by others: its value must stay zero, so such a row with
    // the entering symbol in it limits at once, whatever the sign (a zero-length step).
    RowTable::iterator leavingRow(Symbol entering) {
        double ratio = std::numeric_limits<double>::max();
        auto found = rows.end();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (it->first.type == SymbolType::external) continue;
            double c = it->second.coefficientFor(entering);
            if (it->first.type == SymbolType::dummy && c != 0.0) return it;
            // Rows where the entering symbol has a negative coefficient shrink as it grows, and
            // constant / -c is the step that brings such a row to zero. Rows s1 = 4 - 2e and s2 =
            // 3 - e give 2 and 3, so s1 leaves.
            if (c < 0) {
                double r = -it->second.constant() / c;
                if (r < ratio) {
                    ratio = r;
                    found = it;
                }
            }
        }
        return found;
    }

    // Primal simplex on `objectiveRow` (the objective or the artificial row).
    bool optimize(Row& objectiveRow) {
        // Each pass pivots the limiting row's symbol out and the entering symbol in. It stops when
        // no coefficient lowers the row, when nothing limits the entering symbol, or after 100000
        // pivots. The callers in addConstraint() and removeConstraint() ignore the result.
        for (int guard = 0; guard < 100000; ++guard) {
            Symbol entering = enteringSymbol(objectiveRow);
            if (!entering.valid()) return true;
            auto it = leavingRow(entering);
            if (it == rows.end()) {
                // The unbounded message is logged only once per process.
                static std::atomic<bool> reported{false};
                if (!reported.exchange(true)) log("layout: the constraint objective is unbounded");
                return false;
            }
            Symbol leaving = it->first;
            // The row is moved out before the erase, because erase refills this slot with the last
            // row.
            Row row = std::move(it->second);
            rows.erase(it);
            row.solveFor(leaving, entering);
            substitute(entering, row);
            rows.emplace(entering, std::move(row));
        }
        log("layout: the constraint solver gave up after too many pivots");
        return false;
    }

    bool addWithArtificialVariable(const Row& row) {
        // Handles a row with no usable subject. A fresh symbol stands for the row's value, and a
        // copy of the row is minimised; the constraint can be met only if that minimum reaches
        // zero.
        Symbol art = makeSymbol(SymbolType::slack);
        rows.emplace(art, row);
        artificial = std::make_unique<Row>(row);
        optimize(*artificial);
        bool success = nearZero(artificial->constant());
        artificial.reset();
        auto it = rows.find(art);
        if (it != rows.end()) {
            Row basic = std::move(it->second);
            rows.erase(it);
            // If art is still basic with an empty row, its value is the constant alone. Otherwise
            // a slack or error takes its place so art can go; without one, the row cannot be kept.
            if (basic.cells().empty()) return success;
            Symbol entering = anyPivotableSymbol(basic);
            if (!entering.valid()) return false;
            basic.solveFor(art, entering);
            substitute(entering, basic);
            rows.emplace(entering, std::move(basic));
        }
        // After this, no row and not the objective names art.
        for (auto& [s, r] : rows) r.remove(art);
        objective.remove(art);
        return success;
    }

    // The row to take `marker` out of the tableau with. A basic dummy's row comes first: its
    // constant is zero, so the pivot moves no value, and the dummy keeps its required zero
    // (through any other row its constraint would take on the value the marker had).
    RowTable::iterator markerLeavingRow(Symbol marker) {
        // Picks the row used to pivot the marker out. The first choice is a restricted row with a
        // negative coefficient and the least constant / -c. The next is a restricted row with a
        // positive coefficient and the least constant / c. An external row comes last, because its
        // value may take any sign.
        double r1 = std::numeric_limits<double>::max(), r2 = r1;
        auto first = rows.end(), second = rows.end(), third = rows.end();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            double c = it->second.coefficientFor(marker);
            if (c == 0.0) continue;
            if (it->first.type == SymbolType::dummy) return it;
            if (it->first.type == SymbolType::external) {
                third = it;
            } else if (c < 0) {
                double r = -it->second.constant() / c;
                if (r < r1) {
                    r1 = r;
                    first = it;
                }
            } else {
                double r = it->second.constant() / c;
                if (r < r2) {
                    r2 = r;
                    second = it;
                }
            }
        }
        if (first != rows.end()) return first;
        if (second != rows.end()) return second;
        return third;
    }

    // The objective holds strength times each error, and this takes that amount back out. For a
    // basic error its row is subtracted instead, because the objective may name only non-basic
    // symbols.
    void removeMarkerEffects(Symbol marker, double strength) {
        auto it = rows.find(marker);
        if (it != rows.end())
            objective.insert(it->second, -strength);
        else
            objective.insert(marker, -strength);
    }
};

ConstraintSolver::ConstraintSolver() : impl_(std::make_unique<Impl>()) {}
ConstraintSolver::~ConstraintSolver() = default;

ConstraintSolver::AddResult ConstraintSolver::addConstraint(const SolverConstraint& constraint) {
    Impl& s = *impl_;
    // A null constraint is also reported as duplicate.
    if (constraint.isNull() || s.constraints.count(constraint.identity())) return AddResult::duplicate;
    Tag tag;
    Row row = s.createRow(constraint, tag);
    // Count the variable uses now so that a refused constraint can give them back.
    // Terms with a zero coefficient are left out here and in retainVariables alike.
    for (const auto& t : constraint.expression().terms)
        if (!nearZero(t.coefficient))
            if (auto it = s.variables.find(t.variable.identity()); it != s.variables.end()) ++it->second.uses;
    Symbol subject = Impl::chooseSubject(row, tag);
    // A row of nothing but dummies is a required equality. A non-zero constant means it
    // contradicts the others (it reduces to, say, 5 = 0). A zero constant means it is redundant,
    // and its dummy becomes basic with value zero.
    if (!subject.valid() && Impl::allDummies(row)) {
        if (!nearZero(row.constant())) {
            s.retainVariables(constraint, -1);
            return AddResult::unsatisfiable;
        }
        subject = tag.marker;
    }
    if (!subject.valid()) {
        // Only a required constraint can fail here. A failed attempt leaves the tableau
        // changed, so the solver is rebuilt from the constraints it had (failures are rare).
        if (!s.addWithArtificialVariable(row)) {
            std::vector<std::pair<std::uint64_t, SolverConstraint>> kept;
            // Copies are kept because the map is destroyed with the old Impl. After the reset, `s`
            // refers to that destroyed Impl, so nothing here touches it again. The refused
            // constraint is not among the copies.
            for (const auto& [key, entry] : s.constraints) kept.emplace_back(entry.order, entry.constraint);
            std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            impl_ = std::make_unique<Impl>();
            for (const auto& [order, c] : kept) addConstraint(c);
            return AddResult::unsatisfiable;
        }
    } else {
        row.solveFor(subject);
        s.substitute(subject, row);
        s.rows.emplace(subject, std::move(row));
    }
    s.constraints.emplace(constraint.identity(), Impl::Entry{constraint, tag, s.nextOrder++});
    s.optimize(s.objective);
    return AddResult::added;
}

bool ConstraintSolver::removeConstraint(const SolverConstraint& constraint) {
    Impl& s = *impl_;
    auto cit = s.constraints.find(constraint.identity());
    if (cit == s.constraints.end()) return false;
    SolverConstraint kept = cit->second.constraint;
    Tag tag = cit->second.tag;
    s.constraints.erase(cit);
    // The error weights leave the objective first, so the pivot and optimize below no longer pay
    // for this constraint.
    if (tag.marker.type == SymbolType::error) s.removeMarkerEffects(tag.marker, kept.strength());
    if (tag.other.type == SymbolType::error) s.removeMarkerEffects(tag.other, kept.strength());
    // If the marker is basic, dropping its row drops the constraint. Otherwise the marker is
    // pivoted in through markerLeavingRow(), and its row is thrown away rather than stored, which
    // also removes it from every other row.
    auto rit = s.rows.find(tag.marker);
    if (rit != s.rows.end()) {
        s.rows.erase(rit);
    } else {
        auto leaving = s.markerLeavingRow(tag.marker);
        if (leaving != s.rows.end()) {
            Symbol leavingSymbol = leaving->first;
            Row row = std::move(leaving->second);
            s.rows.erase(leaving);
            row.solveFor(leavingSymbol, tag.marker);
            s.substitute(tag.marker, row);
        }
    }
    s.optimize(s.objective);
    // Runs after optimize(): a variable no longer named by any constraint loses its entry and the
    // row keyed by it.
    s.retainVariables(kept, -1);
    return true;
}

bool ConstraintSolver::hasConstraint(const SolverConstraint& constraint) const {
    return impl_->constraints.count(constraint.identity()) != 0;
}

void ConstraintSolver::updateVariables() {
    for (auto& [key, entry] : impl_->variables) {
        auto it = impl_->rows.find(entry.symbol);
        // Non-basic variables are set to zero. A variable whose entry was dropped is no longer
        // visited and keeps its last value.
        entry.variable.setValue(it != impl_->rows.end() ? it->second.constant() : 0.0);
    }
}

// Drops every constraint, variable entry and row; the variables themselves keep the values they
// last had.
void ConstraintSolver::reset() { impl_ = std::make_unique<Impl>(); }

std::size_t ConstraintSolver::constraintCount() const { return impl_->constraints.size(); }

}  // namespace platform
