#include "selection/cutpointselector.h"

#include "selection/tempo.h"

#include <algorithm>
#include <cmath>

namespace constr {

namespace {

// A preferred length at or below this cannot carry the walk forward.
constexpr float kShortestPreferredLength = 0.01f;
// A candidate leaving a last segment of at most this share of a preferred
// length is not taken.
constexpr float kShortestLastShare = 0.5f;
// The window around the position, in preferred lengths.
constexpr float kWindowLow = 0.5f;
constexpr float kWindowHigh = 2.0f;
// A candidate must beat this score.
constexpr float kNoScore = -1.0f;
constexpr float kNoCandidate = -1.0f;
// Speed factors strictly between these snap to the nearer one.
constexpr float kSnapLow = 0.8f;
constexpr float kSnapHigh = 1.0f;
// The average shot length: shot lengths at this tempo over the feature values
// 0.01 .. 0.99, never below the floor.
constexpr float kAverageTempo = 105.0f;
constexpr int kAverageSamples = 99;
constexpr float kShortestAverage = 0.5f;

// Every neighbouring pair of cuts becomes a segment with exactly those ends.
std::vector<TimeSlot> segmentsBetween(const std::vector<float>& cuts)
{
    std::vector<TimeSlot> segments;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        TimeSlot segment(cuts[i], cuts[i + 1] - cuts[i], -1);
        segment.end = cuts[i + 1];
        segments.push_back(segment);
    }
    return segments;
}

// Splits the first longest segment at its midpoint until there are enough,
// or until the longest has no midpoint strictly inside it (no length left to
// split, in float terms), which would only add empty segments.
void splitToMinimum(std::vector<float>& cuts, unsigned minimumCount)
{
    while (cuts.size() >= 2 && cuts.size() - 1 < minimumCount) {
        size_t longest = 0;
        for (size_t i = 1; i + 1 < cuts.size(); ++i)
            if (cuts[i + 1] - cuts[i] > cuts[longest + 1] - cuts[longest])
                longest = i;
        const float midpoint = (cuts[longest] + cuts[longest + 1]) / 2.0f;
        if (!(cuts[longest] < midpoint && midpoint < cuts[longest + 1]))
            return;
        cuts.insert(cuts.begin() + static_cast<std::ptrdiff_t>(longest) + 1, midpoint);
    }
}

} // namespace

// ---------------------------------------------------------------------------

void CutPointWindow::setCandidates(const TimedDataRef& series, float origin)
{
    origin_ = origin;
    const std::vector<float> times = series.times();
    const std::vector<float> strengths = series.values();
    candidates_.clear();
    for (size_t i = 0; i < std::min(times.size(), strengths.size()); ++i)
        if (!std::isnan(times[i]))
            candidates_.push_back({times[i], strengths[i]});
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [](const Candidate& a, const Candidate& b) { return a.time < b.time; });
}

void CutPointWindow::setFactors(float lo, float hi, float mid)
{
    lo_ = lo;
    hi_ = hi;
    mid_ = mid;
}

void CutPointWindow::setFloorPenalty(float penalty)
{
    floorPenalty_ = penalty;
}

float CutPointWindow::penaltyAt(float c, float lower, float preferred, float upper) const
{
    if (c < preferred)
        return 1.0f - (1.0f - floorPenalty_) * (c - lower) / (preferred - lower);
    return floorPenalty_ + (c - preferred) * (1.0f - floorPenalty_) / (upper - preferred);
}

float CutPointWindow::pick(float t) const
{
    const float q = t - origin_;
    const float lower = q + lo_;
    const float upper = q + hi_;
    const float preferred = q + mid_;
    float bestScore = kNoScore;
    float best = kNoCandidate;
    auto candidate = std::lower_bound(candidates_.begin(), candidates_.end(), lower,
                                      [](const Candidate& c, float time) { return c.time < time; });
    for (; candidate != candidates_.end() && candidate->time <= upper; ++candidate) {
        const float score = candidate->strength - penaltyAt(candidate->time, lower, preferred, upper);
        if (score > bestScore) {
            bestScore = score;
            best = candidate->time;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------

CutPointSelector::CutPointSelector() : lengthFactorCurve_(true), speedFactorCurve_(true) {}

CutPointSelector::~CutPointSelector() = default;

void CutPointSelector::setSources(const MusicDataRef& music, const VideoDataRef& video)
{
    music_ = music;
    video_ = video;
}

void CutPointSelector::setBeatPattern(std::vector<float> pattern)
{
    beatPattern_ = std::move(pattern);
}

void CutPointSelector::setLengthFactors(const std::vector<TransferPoint<float>>& points)
{
    lengthFactorCurve_ = TransferCurve<float>(true, points);
}

void CutPointSelector::setSpeedFactors(const std::vector<TransferPoint<float>>& points)
{
    speedFactorCurve_ = TransferCurve<float>(true, points);
}

int CutPointSelector::patternSize()
{
    return static_cast<int>(beatPattern_.size());
}

float CutPointSelector::shotLength(float feature, unsigned index, float tempo)
{
    const float beats = beatPattern_.empty() ? 1.0f : beatPattern_[index % beatPattern_.size()];
    float factor = 1.0f;
    lengthFactorCurve_.lookup(feature, factor);
    return beats * factor * 60.0f / usableTempo(tempo);
}

float CutPointSelector::speedFactor(float feature)
{
    float factor = 1.0f;
    speedFactorCurve_.lookup(feature, factor);
    return factor;
}

void CutPointSelector::computeCutPoints(std::vector<TimeSlot>& segments, unsigned minimumCount)
{
    segments.clear();
    const float musicEnd = music_.duration();
    if (!(musicEnd > 0.0f) || !std::isfinite(musicEnd))
        return;
    std::vector<float> cuts = walkCuts(musicEnd);
    splitToMinimum(cuts, minimumCount);
    segments = segmentsBetween(cuts);
}

// The cuts from 0 to the music's end.
std::vector<float> CutPointSelector::walkCuts(float musicEnd)
{
    CutPointWindow window;
    window.setCandidates(music_.cutCandidates(0.0f, musicEnd), 0.0f);
    TimedDataRef tempo = music_.tempoCurve(0.0f, musicEnd);
    TimedDataRef feature = music_.intensity(0.0f, musicEnd);

    std::vector<float> cuts{0.0f};
    float position = 0.0f;
    unsigned index = 0;
    while (position < musicEnd) {
        const float featureHere = feature.valueAt(position);
        const float preferred = shotLength(featureHere, index, tempo.valueAt(position));
        if (!(preferred > kShortestPreferredLength) || !std::isfinite(preferred))
            break;
        window.setFactors(kWindowLow * preferred, kWindowHigh * preferred, preferred);
        const float cut = window.pick(position);
        // A candidate lies at least half a preferred length after the
        // position, so "after the position" holds for every candidate found
        // (and says "found" too), unless the position is too large for the
        // half length to show in a float.
        if (cut > position && musicEnd - cut > kShortestLastShare * preferred) {
            cuts.push_back(cut);
            ++index;
            position = cut;
            continue;
        }
        const float next = position + preferred;
        if (!(next > position))
            break;
        position = next;
    }
    if (cuts.back() != musicEnd)
        cuts.push_back(musicEnd);
    return cuts;
}

void CutPointSelector::speedFactors(const std::vector<TimeSlot>& segments, std::vector<float>& factors)
{
    if (segments.empty())
        return;
    TimedDataRef feature = music_.intensity(segments.front().start, segments.back().end);
    for (const TimeSlot& segment : segments) {
        float factor = speedFactor(feature.valueAt(segment.start));
        if (factor > kSnapLow && factor < kSnapHigh)
            factor = kSnapHigh - factor > factor - kSnapLow ? kSnapLow : kSnapHigh;
        factors.push_back(factor);
    }
}

float CutPointSelector::averageShotLength()
{
    // No pattern index: the mean of nothing, which the floor raises.
    if (beatPattern_.empty())
        return kShortestAverage;
    float sumOfMeans = 0.0f;
    for (unsigned index = 0; index < beatPattern_.size(); ++index) {
        float sum = 0.0f;
        for (int sample = 1; sample <= kAverageSamples; ++sample)
            sum += shotLength(static_cast<float>(sample) / 100.0f, index, kAverageTempo);
        sumOfMeans += sum / static_cast<float>(kAverageSamples);
    }
    const float average = sumOfMeans / static_cast<float>(beatPattern_.size());
    if (!(average >= kShortestAverage))
        return kShortestAverage;
    return std::min(average, maxAverageShotLength_);
}

} // namespace constr
