// A set of intervals that tells how far the ones starting before a point
// reach: whether a point lies inside any of them, or a range within one, in
// O(log n) a query.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace constr {

class IntervalReach {
public:
    // Intervals with an end that is not a number are left out.
    explicit IntervalReach(std::vector<std::pair<double, double>> intervals);

    // The furthest end among the intervals starting before the point; -inf
    // when none does.
    double reachBefore(double point) const;
    // The same among those starting at or before it.
    double reachUpTo(double point) const;

private:
    double reachOfFirst(std::size_t count) const;

    std::vector<double> starts_;
    // The furthest end among the intervals up to each one, in start order.
    std::vector<double> reach_;
};

} // namespace constr
