/*
 * Implements lookup, point insertion and the two interpolation rules. Each added point is checked
 * against the list, and the list is re-sorted by x, so lookup can take the first point at or above
 * the query as the upper neighbour.
 */
#include "selection/transfercurve.h"

#include <algorithm>
#include <cmath>

namespace constr {

template <>
float TransferCurve<float>::interpolate(const TransferPoint<float>& lower, const TransferPoint<float>& upper, float x)
{
    const float x0 = lower.x;
    const float y0 = lower.y;
    const float x1 = upper.x;
    const float y1 = upper.y;
    // For lower (0, 1), upper (1, 3) and x = 0.5 this gives (2 × 0.5 + 1 × 1 - 0 × 3) / 1 = 2.
    return ((y1 - y0) * x + x1 * y0 - x0 * y1) / (x1 - x0);
}

template <>
std::string TransferCurve<std::string>::interpolate(const TransferPoint<std::string>&,
                                                    const TransferPoint<std::string>&, float)
{
    return std::string();
}

template <class Y>
TransferCurve<Y>::TransferCurve(bool interpolate, const std::vector<TransferPoint<Y>>& points)
    : interpolating_(interpolate)
{
    for (const TransferPoint<Y>& point : points)
        addPoint(point.x, point.y);
}

template <class Y>
bool TransferCurve<Y>::lookup(float x, Y& y) const
{
    if (points_.empty())
        return false;
    const auto upper = std::find_if(points_.begin(), points_.end(), [x](const TransferPoint<Y>& point) {
        return TransferPoint<Y>::xAtLeast(point, x);
    });
    // A NaN query compares false with every x, so it reaches the end and takes the last value, as
    // a query above the last point does; a query below the first point finds the first point as
    // upper.
    if (upper == points_.end())
        y = points_.back().y;
    else if (upper->x == x || upper == points_.begin())
        y = upper->y;
    else if (interpolating_)
        y = interpolate(*(upper - 1), *upper, x);
    else
        y = (upper - 1)->y;
    return true;
}

template <class Y>
bool TransferCurve<Y>::addPoint(float x, const Y& y)
{
    const TransferPoint<Y> candidate{x, y};
    if (std::isnan(x) || std::find(points_.begin(), points_.end(), candidate) != points_.end())
        return false;
    points_.push_back(candidate);
    sortPoints();
    return true;
}

template <class Y>
void TransferCurve<Y>::sortPoints()
{
    if (points_.size() >= 2)
        std::sort(points_.begin(), points_.end());
}

template class TransferCurve<float>;
template class TransferCurve<std::string>;

} // namespace constr
