#include "selection/predecessorsearch.h"

#include <algorithm>
#include <limits>

namespace constr {

namespace {

// Each level's blocks hold 4 of the level below.
constexpr int kFanOutBits = 2;
constexpr int64_t kFanOut = int64_t{1} << kFanOutBits;

float maxIgnoringNaN(const float* values, int64_t count)
{
    float most = -std::numeric_limits<float>::infinity();
    for (int64_t i = 0; i < count; ++i)
        if (values[i] > most)
            most = values[i];
    return most;
}

int64_t blockSize(int level)
{
    return int64_t{1} << (level * kFanOutBits);
}

} // namespace

PredecessorSearch::PredecessorSearch(std::vector<float> prior) : prior_(std::move(prior)) {}

void PredecessorSearch::prepare(const std::vector<float>& previous)
{
    previous_ = previous.data();
    watched_ = -1;
    levels_ = 0;
    const float* below = previous.data();
    auto count = static_cast<int64_t>(previous.size());
    while (count > 1) {
        if (maxima_.size() <= levels_)
            maxima_.emplace_back();
        std::vector<float>& level = maxima_[levels_++];
        const int64_t blocks = (count + kFanOut - 1) >> kFanOutBits;
        level.resize(static_cast<size_t>(blocks));
        for (int64_t b = 0; b < blocks; ++b) {
            const int64_t first = b << kFanOutBits;
            level[static_cast<size_t>(b)] = maxIgnoringNaN(below + first, std::min(kFanOut, count - first));
        }
        below = level.data();
        count = blocks;
    }
}

bool PredecessorSearch::addThreat(const Node& node)
{
    if (threats_.size() == kMostThreats)
        return false;
    threats_.push_back(node);
    return true;
}

// The bounds for the starts after this one while `from` stays the best, from
// what the scan saw after it; none when it saw too much.
void PredecessorSearch::watch(int64_t from)
{
    watched_ = -1;
    if (seenTooMany_)
        return;
    const float fromValue = previous_[from];
    threats_.clear();
    peak_ = -1;
    peakValue_ = fromValue;
    size_t peakNode = seen_.size();
    for (size_t i = 0; i < seen_.size(); ++i) {
        if (seen_[i].value > peakValue_) {
            peakValue_ = seen_[i].value;
            peakNode = i;
        }
    }
    if (peakNode < seen_.size()) {
        threats_.assign(seen_, peakNode);
        if (!descendToPeak(seen_[peakNode], fromValue))
            return;
    }
    watched_ = from;
}

// The first entry of the node with its greatest value is the peak; the
// blocks before it that exceed `from` are threats.
bool PredecessorSearch::descendToPeak(const Node& node, float fromValue)
{
    peak_ = node.start;
    for (int level = node.level; level > 0; --level) {
        for (;; peak_ += blockSize(level - 1)) {
            const float value = level - 1 == 0 ? previous_[peak_] : blockMax(level - 1, peak_);
            if (value == peakValue_)
                break;
            if (value > fromValue && !addThreat({peak_, level - 1, value}))
                return false;
        }
    }
    return true;
}

// The peak, the greatest after the old best, is the new best: none after it
// exceeds it.
void PredecessorSearch::watchPeakAsBest()
{
    watched_ = peak_;
    peak_ = -1;
    threats_.clear();
}

// Candidates a .. b in order against the best so far, skipping the blocks
// that cannot beat it; seen_ keeps what lies after the best and exceeds it.
void PredecessorSearch::scan(int64_t a, int64_t b, int64_t k, float& best, int64_t& bestJ)
{
    float bestValue = previous_[bestJ];
    seen_.clear();
    seenTooMany_ = false;
    for (int64_t j = a; j <= b;) {
        for (int level = startLevel(j, b);; --level) {
            const float gapPrior = prior(k - j);
            const float most = level == 0 ? previous_[j] : blockMax(level, j);
            if (level == 0 && most + gapPrior > best) {
                best = most + gapPrior;
                bestJ = j;
                bestValue = most;
                seen_.clear();
                seenTooMany_ = false;
                ++j;
                break;
            }
            if (level == 0 || !(most + gapPrior > best)) {
                if (most > bestValue)
                    see({j, level, most});
                j += blockSize(level);
                break;
            }
        }
    }
}

void PredecessorSearch::see(const Node& node)
{
    if (seen_.size() > kMostThreats)
        seenTooMany_ = true;
    else
        seen_.push_back(node);
}

float PredecessorSearch::blockMax(int level, int64_t j) const
{
    return maxima_[static_cast<size_t>(level - 1)][static_cast<size_t>(j >> (level * kFanOutBits))];
}

// The highest level whose block starting at j is aligned there and ends at b
// or before; j is at least 1.
int PredecessorSearch::startLevel(int64_t j, int64_t b) const
{
    const int aligned = __builtin_ctzll(static_cast<unsigned long long>(j)) / kFanOutBits;
    const int fits = (63 - __builtin_clzll(static_cast<unsigned long long>(b - j + 1))) / kFanOutBits;
    return std::min({aligned, fits, static_cast<int>(levels_)});
}

} // namespace constr
