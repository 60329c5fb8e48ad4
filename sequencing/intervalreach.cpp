/*
 * Sorts the intervals by start and keeps, for each one, the furthest end among it and all before
 * it, so that a binary search on the starts answers each query.
 */
#include "sequencing/intervalreach.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace constr {

IntervalReach::IntervalReach(std::vector<std::pair<double, double>> intervals)
{
    // Dropped before sorting, since a NaN compares false with everything and would break the
    // ordering std::sort needs.
    intervals.erase(std::remove_if(intervals.begin(), intervals.end(),
                                   [](const std::pair<double, double>& interval) {
                                       return std::isnan(interval.first) || std::isnan(interval.second);
                                   }),
                    intervals.end());
    std::sort(intervals.begin(), intervals.end());
    starts_.reserve(intervals.size());
    reach_.reserve(intervals.size());
    for (const auto& interval : intervals) {
        starts_.push_back(interval.first);
        // For example, (0,5), (1,3), (4,9) give reaches 5, 5, 9.
        reach_.push_back(reach_.empty() ? interval.second : std::max(reach_.back(), interval.second));
    }
}

double IntervalReach::reachBefore(double point) const
{
    return reachOfFirst(static_cast<size_t>(std::lower_bound(starts_.begin(), starts_.end(), point) - starts_.begin()));
}

double IntervalReach::reachUpTo(double point) const
{
    return reachOfFirst(static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), point) - starts_.begin()));
}

double IntervalReach::reachOfFirst(size_t count) const
{
    // The count of starts below (or at) the point picks the prefix whose reach is wanted.
    return count == 0 ? -std::numeric_limits<double>::infinity() : reach_[count - 1];
}

} // namespace constr
