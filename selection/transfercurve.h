// Transfer curves: a music feature value (as a rule in [0, 1]) mapped to a
// setting of the cut-based engine, a length factor, a speed factor, a length
// in beats or the name of a transition, through points kept in ascending order
// of x. Two instances: float values and narrow names.
//
// A query equal to a point's x gives that point's value. Between two points a
// float curve interpolates linearly when it interpolates and holds the lower
// point's value when it steps; an interpolating name curve gives "" there.
// A query below the first point or above the last takes that end point's
// value: the owners expect their points to span what they query, and a curve
// never reads outside its list. A query that is not a number finds no point at
// or above it and so takes the last point's value.
//
// Points come from the style that owns the selectors (each selector has a
// setter per curve), name curves as well as float curves.
#pragma once

#include <string>
#include <vector>

namespace constr {

// y takes no part in any comparison.
template <class Y>
struct TransferPoint {
    float x;
    Y y;

    bool operator==(const TransferPoint& other) const { return x == other.x; }
    bool operator<(const TransferPoint& other) const { return x < other.x; }
    static bool xAtLeast(const TransferPoint& point, float x) { return point.x >= x; }
};

template <class Y>
class TransferCurve {
public:
    explicit TransferCurve(bool interpolate) : interpolating_(interpolate) {}
    // Adds the points in turn; of two with one x the first stays.
    TransferCurve(bool interpolate, const std::vector<TransferPoint<Y>>& points);
    TransferCurve(const TransferCurve&) = default;
    TransferCurve& operator=(const TransferCurve&) = default;
    virtual ~TransferCurve() = default;

    // False, y untouched, when the curve has no points.
    bool lookup(float x, Y& y) const;
    bool hasPoints() const { return !points_.empty(); }
    // False, the curve unchanged, when a point with that x is on it already;
    // also for an x that is not a number, which no query could reach.
    bool addPoint(float x, const Y& y);

    // ((y1 - y0)·x + x1·y0 - x0·y1) / (x1 - x0) in float arithmetic for float
    // curves; "" for name curves.
    static Y interpolate(const TransferPoint<Y>& lower, const TransferPoint<Y>& upper, float x);

private:
    void sortPoints();

    std::vector<TransferPoint<Y>> points_;
    bool interpolating_;
};

template <>
float TransferCurve<float>::interpolate(const TransferPoint<float>& lower, const TransferPoint<float>& upper, float x);
template <>
std::string TransferCurve<std::string>::interpolate(const TransferPoint<std::string>& lower,
                                                    const TransferPoint<std::string>& upper, float x);

extern template class TransferCurve<float>;
extern template class TransferCurve<std::string>;

} // namespace constr
