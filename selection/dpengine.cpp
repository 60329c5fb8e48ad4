#include "selection/dpengine.h"

#include "platform/crand.h"
#include "selection/predecessorsearch.h"
#include "utils/progress.h"

#include <algorithm>
#include <cmath>

namespace constr {

namespace {

// The gap prior: -0.9 / sqrt(d) for a gap of d >= 1 steps, -0.9 for none.
constexpr double kPriorScale = -0.9;
// One jitter value in [0, 0.01] per step: rand() x 0.01 / 32767.
constexpr double kJitterScale = 0.01;
// An attraction adds sin(pi·k / L) + 2.5 to the starts whose stretch meets it.
constexpr double kAttraction = 2.5;
// An item end inside a stretch costs between 2 and 3.
constexpr float kItemEndCost = 3.0f;
// Energy: steps above this cost nothing, steps of 0 cost kNoEnergy.
constexpr float kFullEnergy = 0.5f;
constexpr float kNoEnergy = -5.0f;
constexpr float kEnergySlope = 2.0f;
constexpr size_t kEnergyFeature = 2;
// The programme's share of a construction's progress.
constexpr int64_t kProgressFrom = 10;
constexpr int64_t kProgressSpan = 60;
// Attraction values are kept for stretch-plus-interval lengths up to this.
constexpr int64_t kBumpCacheLimit = 1024;
// Steps further off the axis than this count as this far: every sum of steps
// stays far inside 64 bits.
constexpr double kFarStep = static_cast<double>(1 << 30);

ScoreTableStore defaultStore()
{
    return {utils::tempDirFreeBytes, [] { return std::make_unique<utils::TempFile>(); }};
}

ScoreTableStore& moduleStore()
{
    static ScoreTableStore store = defaultStore();
    return store;
}

[[noreturn]] void tableFailure(const char* what)
{
    throw InsufficientDiskSpaceError(what);
}

// t / step, truncated; not a number gives nothing.
bool stepOf(float t, int& step)
{
    const float steps = t / DPEngine::kStep;
    if (std::isnan(steps))
        return false;
    step = static_cast<int>(std::clamp(static_cast<double>(std::trunc(steps)), -kFarStep, kFarStep));
    return true;
}

// sin(pi·k / span) + 2.5, the angle in single precision.
double attraction(float pi, int64_t k, int64_t span)
{
    return std::sin(static_cast<double>(pi * static_cast<float>(k) / static_cast<float>(span))) + kAttraction;
}

// A step's energy score from its third feature v: 0 above 0.5, -5 at 0,
// -2·(0.5 - v) otherwise.
float energyValue(float v)
{
    if (v > kFullEnergy)
        return 0.0f;
    if (v == 0.0f)
        return kNoEnergy;
    return -kEnergySlope * (kFullEnergy - v);
}

// One start's stretch terms from its sums over m steps: the mean energy, then
// 1 minus the mean distance where the target wants something.
inline void addStretchScore(float& score, float energySum, bool wanted, float distanceSum, int m)
{
    score += energySum / static_cast<float>(m);
    if (wanted)
        score += 1.0f - distanceSum / static_cast<float>(m);
}

// The weighted L1 distance from one target: the entries it weighs are found
// once, since a segment measures thousands of samples against its target.
class ProfileDistance {
public:
    ProfileDistance(const std::vector<float>& target, const std::vector<float>& weights)
        : target_(target), weights_(weights)
    {
        const size_t common = std::min(target.size(), weights.size());
        for (size_t k = 0; k < common; ++k)
            if (weights[k] != 0.0f)
                weighed_.push_back(k);
    }

    // The mean of weights[k]·|features[k] - target[k]| over the weighed
    // entries the features have, in ascending k; 0 when there is none.
    float operator()(const std::vector<float>& features) const
    {
        float sum = 0.0f;
        int counted = 0;
        for (size_t k : weighed_) {
            if (k >= features.size())
                break;
            sum += weights_[k] * std::fabs(features[k] - target_[k]);
            ++counted;
        }
        return counted ? sum / static_cast<float>(counted) : 0.0f;
    }

private:
    const std::vector<float>& target_;
    const std::vector<float>& weights_;
    std::vector<size_t> weighed_;
};

} // namespace

ScoreTableStore setScoreTableStore(ScoreTableStore store)
{
    const ScoreTableStore defaults = defaultStore();
    if (!store.freeBytes)
        store.freeBytes = defaults.freeBytes;
    if (!store.newFile)
        store.newFile = defaults.newFile;
    std::swap(moduleStore(), store);
    return store;
}

float weightedL1Distance(const std::vector<float>& target, const std::vector<float>& weights,
                         const std::vector<float>& features)
{
    return ProfileDistance(target, weights)(features);
}

// ---------------------------------------------------------------------------

DPEngine::DPEngine() = default;

DPEngine::~DPEngine() = default;

std::vector<std::pair<int, int>> DPEngine::attractionIntervals(const std::vector<FloatPair>& ranges, bool allSlots)
{
    std::vector<std::pair<int, int>> intervals;
    for (FloatPair range : ranges) {
        if (allSlots)
            range.first = range.second = (range.first + range.second) / 2.0f;
        std::pair<int, int> interval;
        if (stepOf(range.first, interval.first) && stepOf(range.second, interval.second))
            intervals.push_back(interval);
    }
    return intervals;
}

void DPEngine::setup(const std::vector<TimeSlot>& selections, PartitionMaterial material,
                     std::vector<SegmentTarget> targets, bool allSlots)
{
    const float steps = std::trunc(material.virtualLength / kStep);
    if (steps > static_cast<float>(kMaxSteps))
        throw ConstructionError("the virtual axis holds too many steps");
    stepCount_ = steps > 0.0f ? static_cast<int>(steps) : 0;
    sampleFeatures(std::move(material.sampleFeatures), material.sampleTimes);

    lengths_.clear();
    placed_.clear();
    total_ = 0;
    for (size_t i = 0; i < selections.size(); ++i) {
        if (selections[i].isPicture)
            continue;
        const double wanted = std::ceil(selections[i].duration() / kStep);
        const int length = wanted > 1.0 ? static_cast<int>(std::min(wanted, double{kMaxSteps} + 1)) : 1;
        total_ += length;
        if (total_ > kMaxSteps)
            throw ConstructionError("the segments want too many steps");
        lengths_.push_back(length);
        placed_.push_back(i);
    }
    segmentCount_ = static_cast<int>(lengths_.size());
    if (lengths_.empty())
        return;

    attractionIntervals_ = attractionIntervals(material.attractions, allSlots);
    itemEnds_.clear();
    for (float end : material.itemEnds) {
        int step = 0;
        if (stepOf(end, step))
            itemEnds_.push_back(step);
    }
    std::sort(itemEnds_.begin(), itemEnds_.end());

    targets_ = std::move(targets);
    firstStarts_.assign(lengths_.size(), 0);
    for (size_t g = 1; g < lengths_.size(); ++g)
        firstStarts_[g] = firstStarts_[g - 1] + lengths_[g - 1];
    slack_ = stepCount_ - total_;

    stepJitter_.resize(static_cast<size_t>(stepCount_));
    for (float& jitter : stepJitter_)
        jitter = static_cast<float>(crt::rand() * kJitterScale / crt::RAND_MAX_VALUE);
    stepEnergy_.resize(static_cast<size_t>(stepCount_));
    for (int s = 0; s < stepCount_; ++s) {
        const std::vector<float>& features = stepFeatures(s);
        stepEnergy_[static_cast<size_t>(s)] =
            energyValue(features.size() > kEnergyFeature ? features[kEnergyFeature] : 0.0f);
    }
}

// Step j takes the features of the last sample before j x 0.25 s, or of the
// first sample when none lies before it.
void DPEngine::sampleFeatures(std::vector<std::vector<float>> features, const std::vector<float>& times)
{
    sampleFeatures_ = std::move(features);
    const size_t count = std::min(times.size(), sampleFeatures_.size());
    stepSamples_.assign(static_cast<size_t>(stepCount_), count > 0 ? 0 : -1);
    size_t before = 0;
    for (int j = 0; j < stepCount_; ++j) {
        const float t = static_cast<float>(j) * kStep;
        while (before < count && times[before] < t)
            ++before;
        if (before > 0)
            stepSamples_[static_cast<size_t>(j)] = static_cast<int>(before - 1);
    }
}

const std::vector<float>& DPEngine::stepFeatures(int step) const
{
    static const std::vector<float> kNone;
    const int sample = stepSamples_[static_cast<size_t>(step)];
    return sample < 0 ? kNone : sampleFeatures_[static_cast<size_t>(sample)];
}

void DPEngine::run(std::vector<int>& starts)
{
    starts.assign(lengths_.size(), 0);
    if (lengths_.empty())
        return;
    if (slack_ <= 0) {
        evenStarts(starts);
        return;
    }
    const ScoreTableStore& store = moduleStore();
    const ULONGLONG tableBytes = static_cast<ULONGLONG>(slack_ + 1) * lengths_.size() * sizeof(int32_t);
    if (tableBytes > store.freeBytes())
        tableFailure("DPEngine segScoresFile");
    std::unique_ptr<utils::TempFile> table = store.newFile();
    if (!table || !table->create(tableBytes))
        tableFailure("DPEngine prvStartsFile");
    solve(starts, *table);
}

// Overlapping stretches spread evenly: each starts x = ceil((Σ - S) / n)
// steps before the previous one ends, none before 0 and, where it fits, none
// running past the axis' end.
void DPEngine::evenStarts(std::vector<int>& starts) const
{
    const auto overlap = static_cast<int64_t>(std::ceil(static_cast<double>(total_ - stepCount_) / segmentCount_));
    int64_t start = 0;
    for (int g = 0; g < segmentCount_; ++g) {
        if (g > 0)
            start = std::max<int64_t>(start + length(g - 1) - overlap, 0);
        const int64_t lastFitting = std::max<int64_t>(stepCount_ - length(g), 0);
        starts[static_cast<size_t>(g)] = static_cast<int>(std::min(start, lastFitting));
    }
}

void DPEngine::solve(std::vector<int>& starts, utils::TempFile& table)
{
    const auto width = static_cast<size_t>(slack_ + 1);
    std::vector<float> prior(width);
    prior[0] = static_cast<float>(kPriorScale);
    for (size_t d = 1; d < width; ++d)
        prior[d] = static_cast<float>(kPriorScale / std::sqrt(static_cast<double>(d)));
    PredecessorSearch search(std::move(prior));

    std::vector<float> row(width);
    std::vector<float> previous(width);
    std::vector<int32_t> backPointers(width);
    scoreSegment(0, row);
    if (table.seek(0, FILE_BEGIN) != 0)
        tableFailure("DPEngine prvStartsFile seek");
    for (int g = 1; g < segmentCount_; ++g) {
        checkCancel();
        setProgress(static_cast<int>(kProgressFrom + kProgressSpan * g / segmentCount_), 100);
        row.swap(previous);
        scoreSegment(g, row);
        search.prepare(previous);
        int64_t from = 0;
        for (size_t k = 0; k < width; ++k) {
            const std::pair<int64_t, float> best = search.best(from, static_cast<int64_t>(k));
            backPointers[k] = static_cast<int32_t>(lo(g - 1) + best.first);
            row[k] += best.second;
            from = best.first;
        }
        if (!table.write(backPointers.data(), static_cast<DWORD>(width * sizeof(int32_t))))
            tableFailure("DPEngine prvStartsFile write");
    }
    size_t last = 0;
    for (size_t k = 1; k < width; ++k)
        if (row[k] > row[last])
            last = k;
    traceBack(starts, table, static_cast<int>(lo(segmentCount_ - 1) + static_cast<int64_t>(last)));
}

// Each segment's start is the back pointer that the next segment's start
// names, read alone from its row; one outside the segment's starts means the
// table did not keep what was written.
void DPEngine::traceBack(std::vector<int>& starts, utils::TempFile& table, int lastStart) const
{
    starts[static_cast<size_t>(segmentCount_ - 1)] = lastStart;
    for (int u = segmentCount_ - 2; u >= 0; --u) {
        const int64_t k = starts[static_cast<size_t>(u + 1)] - lo(u + 1);
        const int64_t offset = ((slack_ + 1) * u + k) * static_cast<int64_t>(sizeof(int32_t));
        int32_t pointer = 0;
        if (table.seek(offset, FILE_BEGIN) != offset)
            tableFailure("DPEngine prvStartsFile seek");
        if (!table.read(&pointer, sizeof pointer))
            tableFailure("DPEngine prvStartsFile read");
        if (pointer < lo(u) || pointer > lo(u) + slack_)
            tableFailure("DPEngine prvStartsFile read");
        starts[static_cast<size_t>(u)] = pointer;
    }
}

// The terms are added in the order beat, interval, energy, profile, then the
// step's jitter.
void DPEngine::scoreSegment(int g, std::vector<float>& row)
{
    const auto width = static_cast<size_t>(slack_ + 1);
    terms_.beat.resize(width, 0.0f);
    terms_.interval.resize(width, 0.0f);
    addBeatScore(g, terms_.beat);
    addIntervalScore(g, terms_.interval);
    for (size_t k = 0; k < width; ++k) {
        row[k] = terms_.beat[k] + terms_.interval[k];
        terms_.beat[k] = terms_.interval[k] = 0.0f;
    }
    addStretchScores(g, row);
    const auto first = static_cast<size_t>(lo(g));
    for (size_t k = 0; k < width; ++k)
        row[k] += stepJitter_[first + k];
}

// Every start whose stretch [j, j + m) meets the interval [a, b) gains
// sin(pi·k / (m + b - a)) + 2.5, k counting the starts from a - m.
void DPEngine::addIntervalScore(int g, std::vector<float>& term)
{
    static const float pi = static_cast<float>(4.0 * std::atan(1.0));
    const int64_t m = length(g);
    const int64_t first = lo(g);
    const int64_t last = first + slack_;
    for (const std::pair<int, int>& interval : attractionIntervals_) {
        const int64_t a = interval.first;
        const int64_t b = interval.second;
        const int64_t from = std::max({a - m, first, int64_t{0}});
        const int64_t to = std::min({b - 1, last, int64_t{stepCount_} - 1});
        if (from > to)
            continue;
        // A start range that is not empty makes m + b - a at least 1.
        const int64_t span = m + b - a;
        std::vector<double>* cached = nullptr;
        if (span <= kBumpCacheLimit) {
            if (bumps_.size() <= static_cast<size_t>(span))
                bumps_.resize(static_cast<size_t>(span) + 1);
            cached = &bumps_[static_cast<size_t>(span)];
            if (cached->empty()) {
                cached->resize(static_cast<size_t>(span));
                for (int64_t k = 0; k < span; ++k)
                    (*cached)[static_cast<size_t>(k)] = attraction(pi, k, span);
            }
        }
        for (int64_t j = from; j <= to; ++j) {
            const int64_t k = j - (a - m);
            const double bump = cached ? (*cached)[static_cast<size_t>(k)] : attraction(pi, k, span);
            float& value = term[static_cast<size_t>(j - first)];
            value = static_cast<float>(value + bump);
        }
    }
}

// An item end at offset t of a stretch of m steps costs 3 - t / h before the
// stretch's middle h = m / 2 and 3 - (m - 1 - t) / (m - h) from it on.
void DPEngine::addBeatScore(int g, std::vector<float>& term) const
{
    if (itemEnds_.empty())
        return;
    const int m = length(g);
    const float h = static_cast<float>(m) / 2.0f;
    std::vector<float> weights(static_cast<size_t>(m));
    for (int t = 0; t < m; ++t) {
        const auto offset = static_cast<float>(t);
        const float rise = offset < h ? offset / h : (static_cast<float>(m - 1) - offset) / (static_cast<float>(m) - h);
        weights[static_cast<size_t>(t)] = rise - kItemEndCost;
    }
    const int64_t first = lo(g);
    const int64_t last = first + slack_;
    auto end = std::lower_bound(itemEnds_.begin(), itemEnds_.end(), first);
    for (; end != itemEnds_.end() && *end <= last + m + 1; ++end) {
        const int64_t e = *end;
        // The starts e - t that lie in the window.
        const int64_t tFrom = std::max<int64_t>(e - last, 0);
        const int64_t tTo = std::min<int64_t>(e - first, m - 1);
        for (int64_t t = tFrom; t <= tTo; ++t)
            term[static_cast<size_t>(e - t - first)] += weights[static_cast<size_t>(t)];
    }
}

// Each start gains the mean energy score of its stretch's steps, then 1 minus
// their mean distance from the segment's target profile unless the target
// wants nothing. Both means are running sums over the last m values; the
// window's stretches cover the steps lo .. lo + slack + m - 1, all on the
// axis since lo + m never passes Σ. The first stretch's sums are gathered
// apart so that the cells after it need no test of whether a step leaves.
void DPEngine::addStretchScores(int g, std::vector<float>& row)
{
    const int m = length(g);
    const int64_t steps = slack_ + m;
    const float* energy = stepEnergy_.data() + lo(g);
    const float* distance = profileDistances(g) ? stepValues_.data() : nullptr;
    float energySum = 0.0f;
    float distanceSum = 0.0f;
    for (int64_t i = 0; i < m; ++i) {
        energySum = energySum + energy[i];
        if (distance)
            distanceSum = distanceSum + distance[i];
    }
    float* score = row.data();
    addStretchScore(*score, energySum, distance != nullptr, distanceSum, m);
    for (int64_t i = m; i < steps; ++i) {
        energySum = energySum + energy[i] - energy[i - m];
        if (distance)
            distanceSum = distanceSum + distance[i] - distance[i - m];
        addStretchScore(*++score, energySum, distance != nullptr, distanceSum, m);
    }
}

// The distance of each of the segment's steps from its target profile, into
// stepValues_; false when the target wants nothing.
bool DPEngine::profileDistances(int g)
{
    if (static_cast<size_t>(g) >= targets_.size())
        return false;
    const SegmentTarget& target = targets_[static_cast<size_t>(g)];
    if (std::all_of(target.weights.begin(), target.weights.end(), [](float w) { return w == 0.0f; }))
        return false;
    const ProfileDistance distanceFrom(target.profile, target.weights);
    const int64_t first = lo(g);
    stepValues_.resize(static_cast<size_t>(slack_ + length(g)));
    // Neighbouring steps mostly share a sample.
    int sample = -2;
    float distance = 0.0f;
    for (size_t i = 0; i < stepValues_.size(); ++i) {
        const int64_t s = first + static_cast<int64_t>(i);
        const int here = stepSamples_[static_cast<size_t>(s)];
        if (here != sample) {
            sample = here;
            distance = distanceFrom(stepFeatures(static_cast<int>(s)));
        }
        stepValues_[i] = distance;
    }
    return true;
}

void DPEngine::startsToTimes(std::vector<TimeSlot>& selections, const std::vector<int>& starts,
                             std::vector<bool>& flags) const
{
    flags.assign(selections.size(), false);
    const size_t placed = std::min(placed_.size(), starts.size());
    for (size_t q = 0; q < placed; ++q) {
        TimeSlot& selection = selections[placed_[q]];
        const float shift = static_cast<float>(starts[q]) * kStep;
        selection.start += shift;
        selection.end += shift;
        if (q + 1 < placed)
            flags[placed_[q]] = starts[q + 1] == starts[q] + lengths_[q];
    }
}

} // namespace constr
