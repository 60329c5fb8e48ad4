// The dynamic programme's search for the best predecessor of each start.
//
// For the starts k = 0, 1, ... of one segment (counted in its window) the
// candidates are the previous segment's starts j from `from`, the best of
// start k - 1, to k, valued previous[j] + prior[k - j]; the first is the
// initial best and a later one replaces it only when strictly greater. The
// search gives exactly that plain scan's result, whatever the values (ties,
// infinities, values that are not numbers), using only that the prior never
// falls as the gap grows and that float addition is monotone:
//   - a candidate whose previous value is not above another's, at a smaller
//     gap, cannot beat it;
//   - a scan skips every aligned block whose greatest previous value plus the
//     prior of its largest gap cannot beat the best so far;
//   - while `from` stays the best, the next start looks only at the greatest
//     candidate after it (the peak), which beats `from` or not, and at the few
//     blocks between the two whose previous values exceed `from`'s (the
//     threats); no other candidate can beat `from`. A newcomer above the peak
//     becomes the peak, the old one a threat.
// Its time follows the blocks and threats it cannot skip rather than the
// candidates, so a row of a long window costs little more than its length.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace constr {

class PredecessorSearch {
public:
    // prior[d] for every gap d the starts can have, never falling as d grows.
    explicit PredecessorSearch(std::vector<float> prior);

    // The previous segment's scores, kept by reference until the next prepare.
    void prepare(const std::vector<float>& previous);
    // (j, its value) for k = 0, 1, ... of one row, in turn, `from` being the
    // j of the last call (0 at first).
    std::pair<int64_t, float> best(int64_t from, int64_t k);

private:
    // A skipped block (level 0: one candidate) and its greatest value.
    struct Node {
        int64_t start;
        int level;
        float value;
    };

    // More threats than this are not watched.
    static constexpr size_t kMostThreats = 16;

    // The few nodes kept for the starts, in place: they are emptied and
    // refilled for nearly every start, and a node is stored straight from
    // registers where a growing vector would first build it on the stack.
    struct NodeList {
        std::array<Node, kMostThreats + 1> nodes;
        size_t count = 0;

        const Node* begin() const { return nodes.data(); }
        const Node* end() const { return nodes.data() + count; }
        const Node& operator[](size_t i) const { return nodes[i]; }
        size_t size() const { return count; }
        void clear() { count = 0; }
        void push_back(const Node& node) { nodes[count++] = node; }
        // The first n of another list.
        void assign(const NodeList& other, size_t n)
        {
            std::copy(other.begin(), other.begin() + n, nodes.begin());
            count = n;
        }
    };

    float prior(int64_t gap) const { return prior_[static_cast<size_t>(gap)]; }
    bool decidedByWatch(int64_t k, float& best, int64_t& bestJ);
    bool addThreat(const Node& node);
    void watch(int64_t from);
    bool descendToPeak(const Node& node, float fromValue);
    void watchPeakAsBest();
    void scan(int64_t a, int64_t b, int64_t k, float& best, int64_t& bestJ);
    void see(const Node& node);
    float blockMax(int level, int64_t j) const;
    int startLevel(int64_t j, int64_t b) const;

    std::vector<float> prior_;
    const float* previous_ = nullptr;
    // maxima_[L][b]: the greatest previous value of block b of the size of
    // level L + 1; the first levels_ are this row's.
    std::vector<std::vector<float>> maxima_;
    size_t levels_ = 0;
    // The `from` being watched (-1: none), the peak after it (-1: none exceeds
    // it) with the value a newcomer must exceed to matter, and the threats
    // between the two.
    int64_t watched_ = -1;
    int64_t peak_ = -1;
    float peakValue_ = 0.0f;
    NodeList threats_;
    // What the last scan saw after its best that exceeds the best's previous
    // value, in order; whether there was more than kept.
    NodeList seen_;
    bool seenTooMany_ = false;
};

// The search runs once per start of every row: inlined into the programme.
inline std::pair<int64_t, float> PredecessorSearch::best(int64_t from, int64_t k)
{
    float best = previous_[from] + prior(k - from);
    int64_t bestJ = from;
    // Nothing is strictly greater than a best that is not a number.
    if (std::isnan(best))
        return {bestJ, best};
    if (watched_ == from && decidedByWatch(k, best, bestJ)) {
        if (bestJ != from)
            watchPeakAsBest();
        return {bestJ, best};
    }
    scan(from + 1, k, k, best, bestJ);
    watch(bestJ);
    return {bestJ, best};
}

// The best of k is the watched `from` itself or the peak, unless a threat's
// bound beats `from` (false).
inline bool PredecessorSearch::decidedByWatch(int64_t k, float& best, int64_t& bestJ)
{
    const float newcomer = previous_[k];
    if (newcomer > peakValue_) {
        if (peak_ >= 0 && !addThreat({peak_, 0, peakValue_})) {
            watched_ = -1;
            return false;
        }
        peak_ = k;
        peakValue_ = newcomer;
    }
    for (const Node& threat : threats_)
        if (threat.value + prior(k - threat.start) > best)
            return false;
    if (peak_ >= 0) {
        const float peak = previous_[peak_] + prior(k - peak_);
        if (peak > best) {
            best = peak;
            bestJ = peak_;
        }
    }
    return true;
}

} // namespace constr
