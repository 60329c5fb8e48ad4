// The dynamic programme that places one stretch of the virtual axis under
// every music segment, in order, on a grid of 0.25 s steps.
//
// Segment g wants length(g) steps (its footage time, rounded up); with Σ their
// sum and S the whole steps of the virtual axis, the slack S - Σ is what the
// placement may leave out, and segment g may start anywhere from lo(g), the
// sum of the lengths before it, to lo(g) + slack. A start scores
//   - well where its stretch covers highlights and pictures (attractions),
//   - badly where an item boundary lies inside it,
//   - badly where the third feature of its steps is low (energy),
//   - by how near its steps' features come to the segment's target profile,
//   plus a jitter under 0.01 per step from the C runtime generator (S draws,
//   in step order, at setup), and a gap prior links neighbouring segments.
// Of equal scores the earliest start wins, and of equal predecessors the one
// the search meets first. Without slack the stretches follow one another
// evenly, overlapping where the footage falls short.
//
// The back pointers, (slack + 1) integers for every segment after the first,
// go to a temporary file of ours; before it is made, a table larger than the
// free space of the temporary folder's volume throws InsufficientDiskSpaceError
// ("DPEngine segScoresFile"), as does a file that cannot be made at that size
// ("DPEngine prvStartsFile") and any write, seek or read of it that fails or
// gives a back pointer outside its segment's starts. The file is gone when run
// returns or throws. Every row after the first checks for a cancellation first
// (CancelException) and then reports progress 10 + 60·g/n of 100.
//
// What the material cannot describe is settled:
//   - a selection that wants no footage time (0 or less, or not a number)
//     still takes one step, so every stretch has a place on the grid;
//   - a step count or a total length beyond kMaxSteps is a ConstructionError;
//   - attractions and item ends far off the axis count only where they meet
//     it, and a range that is not a number attracts nothing;
//   - a step's features and a target profile of unequal lengths are compared
//     over the shorter, and a step without a third feature has energy 0;
//   - even starts are pulled back so that no stretch runs past the axis'
//     end, unless it is longer than the axis (it then starts at 0).
#pragma once

#include "hostapi/hostinterfaces.h"
#include "timeline/timeslot.h"
#include "utils/tempfile.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace constr {

// What the virtual source offers the programme.
struct PartitionMaterial {
    float virtualLength = 0.0f;
    // The feature vector valid from each sample time; times ascend.
    std::vector<float> sampleTimes;
    std::vector<std::vector<float>> sampleFeatures;
    // Highlights and picture midpoints on the virtual axis.
    std::vector<FloatPair> attractions;
    // The inner item boundaries on the virtual axis.
    std::vector<float> itemEnds;
};

// What one segment's footage should show: a target per feature and its
// weight, 0 where any value will do.
struct SegmentTarget {
    std::vector<float> profile;
    std::vector<float> weights;
};

// Where the back-pointer table goes: the free space it must fit in and the
// file it is written to. The defaults are the temporary folder's; a test
// replaces them to fake a full disk or a failing file.
struct ScoreTableStore {
    std::function<ULONGLONG()> freeBytes;
    std::function<std::unique_ptr<utils::TempFile>()> newFile;
};

// Replaces the module's store (an empty function takes the default) and gives
// the one it had.
ScoreTableStore setScoreTableStore(ScoreTableStore store);

// Over the entries k with weights[k] != 0 of all three vectors' common length:
// the mean of weights[k]·|features[k] - target[k]|; 0 when there is none.
float weightedL1Distance(const std::vector<float>& target, const std::vector<float>& weights,
                         const std::vector<float>& features);

class DPEngine {
public:
    static constexpr float kStep = 0.25f;
    // The grid never holds more steps than this, nor the segments more.
    static constexpr int kMaxSteps = 1 << 28;

    DPEngine();
    DPEngine(const DPEngine&) = delete;
    DPEngine& operator=(const DPEngine&) = delete;
    virtual ~DPEngine();

    // Every selection whose isPicture is clear takes a stretch of
    // ceil(duration / 0.25) steps; targets holds one entry per such selection
    // (missing ones want nothing). With allSlots every attraction shrinks to
    // its midpoint.
    void setup(const std::vector<TimeSlot>& selections, PartitionMaterial material,
               std::vector<SegmentTarget> targets, bool allSlots);
    // One start step per stretch.
    void run(std::vector<int>& starts);
    // Moves each placed selection by its start; flag i tells that the next
    // placed stretch begins exactly where stretch i ends (the last is clear).
    void startsToTimes(std::vector<TimeSlot>& selections, const std::vector<int>& starts,
                       std::vector<bool>& flags) const;

    // The ranges in steps, each end divided by the step and truncated; with
    // allSlots both ends are the range's midpoint first.
    static std::vector<std::pair<int, int>> attractionIntervals(const std::vector<FloatPair>& ranges, bool allSlots);

private:
    // The two sparse terms of one segment's starts, k = start - lo(g); all 0
    // between segments.
    struct SegmentTerms {
        std::vector<float> beat;
        std::vector<float> interval;
    };

    void sampleFeatures(std::vector<std::vector<float>> features, const std::vector<float>& times);
    void evenStarts(std::vector<int>& starts) const;
    void solve(std::vector<int>& starts, utils::TempFile& table);
    void traceBack(std::vector<int>& starts, utils::TempFile& table, int lastStart) const;
    // row[k] = the score of start lo(g) + k, for k = 0 .. slack.
    void scoreSegment(int g, std::vector<float>& row);
    void addIntervalScore(int g, std::vector<float>& term);
    void addBeatScore(int g, std::vector<float>& term) const;
    void addStretchScores(int g, std::vector<float>& row);
    bool profileDistances(int g);
    const std::vector<float>& stepFeatures(int step) const;

    int64_t lo(int g) const { return firstStarts_[static_cast<size_t>(g)]; }
    int length(int g) const { return lengths_[static_cast<size_t>(g)]; }

    int stepCount_ = 0;
    int segmentCount_ = 0;
    std::vector<int> lengths_;
    int64_t total_ = 0;
    std::vector<std::pair<int, int>> attractionIntervals_;
    std::vector<int> itemEnds_;
    // Per step, the index of the sample whose features apply (-1: none).
    std::vector<int> stepSamples_;
    std::vector<std::vector<float>> sampleFeatures_;
    std::vector<SegmentTarget> targets_;
    std::vector<float> stepJitter_;
    // The energy score of each step, from its third feature.
    std::vector<float> stepEnergy_;
    // Indices of the selections placed, in order.
    std::vector<size_t> placed_;
    std::vector<int64_t> firstStarts_;
    int64_t slack_ = 0;
    SegmentTerms terms_;
    // The profile distances of one segment's steps.
    std::vector<float> stepValues_;
    // The interval term's values sin(pi·k / L) + 2.5 by L = length + interval
    // length, for the short ones.
    std::vector<std::vector<double>> bumps_;
};

} // namespace constr
