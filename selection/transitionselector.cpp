/*
 * Decides every joint's transition from the music and the footage. setup must come first: it
 * stores the data processors and fills media_ with each video source's slices and section points,
 * which the bound and signature lookups read. select walks the joints in order; each samples
 * intensity and tempo at the earlier segment's start, turns a length in beats into seconds, picks
 * a transition or a continuation fade, caps the length and stretches both neighbours. currentName_
 * passes from lengthInBeats to pickTransition, and order_ and cycleCounter_ carry the rotation
 * across joints.
 */
#include "selection/transitionselector.h"

#include "platform/crand.h"
#include "selection/tempo.h"
#include "timeline/effectparam.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <stdexcept>

namespace constr {

namespace {

// Beats to seconds and back; the division by 60 is a multiplication by its
// single-precision inverse.
constexpr float kSecondsPerMinute = 60.0f;
constexpr float kMinutesPerSecond = 1.0f / 60.0f;
// Two pieces continuing one shot get this fade where they would get none.
constexpr float kContinuationFade = 0.4f;
// Signatures this close (summed absolute difference) continue one shot.
constexpr int kContinuationDistance = 499;
// An overlap takes at most this share of the shorter neighbour.
constexpr float kOverlapShare = 0.8f;
// A transition must be longer than this, or the joint is a hard cut.
constexpr float kShortestTransition = 0.05f;
// A selection stays this far inside its section's bounds.
constexpr float kSectionMargin = 0.1f;
// A selection's end counts as reaching a section point this close after it,
// its start this close before one.
constexpr float kBoundTolerance = 0.001f;

boost::shared_ptr<destl::EffectParam> defaultFade()
{
    return boost::make_shared<destl::TransParam>(destl::TransParam::FADE);
}

// The C++ library's standard random shuffle on the C runtime's generator:
// every position from the second on swaps with one drawn from the positions
// up to it, rand() mod (its index + 1). Transition lists are far shorter than
// the generator's 32768 values.
void shuffleOnCrt(std::vector<int>& order)
{
    for (size_t i = 1; i < order.size(); ++i)
        std::swap(order[i], order[static_cast<size_t>(crt::rand()) % (i + 1)]);
}

} // namespace

// The name curve steps and the length curve interpolates; both start empty, so their lookups leave
// the callers' defaults in place.
TransitionSelector::TransitionSelector() : nameCurve_(false), lengthCurve_(true) {}

TransitionSelector::~TransitionSelector() = default;

void TransitionSelector::setTransitions(EffectParamList generic)
{
    genericTransitions_ = std::move(generic);
    // order_ must have one entry per generic transition before pickTransition indexes it, so the
    // rotation restarts with the new list.
    restartOrder();
}

void TransitionSelector::addNamedTransition(const std::string& name,
                                            const boost::shared_ptr<destl::EffectParam>& transition)
{
    // A multimap places a repeated key after the earlier ones, which keeps the order added within
    // one name.
    namedTransitions_.emplace(name, transition);
}

void TransitionSelector::setNameCurve(const std::vector<TransferPoint<std::string>>& points)
{
    nameCurve_ = TransferCurve<std::string>(false, points);
}

void TransitionSelector::setLengthCurve(const std::vector<TransferPoint<float>>& points)
{
    lengthCurve_ = TransferCurve<float>(true, points);
}

void TransitionSelector::setLengthScale(float scale)
{
    lengthScale_ = scale;
}

void TransitionSelector::setRandomOrder(bool random)
{
    randomOrder_ = random;
}

void TransitionSelector::restartOrder()
{
    order_.resize(genericTransitions_.size());
    std::iota(order_.begin(), order_.end(), 0);
    cycleCounter_ = 0;
}

// ---------------------------------------------------------------------------

void TransitionSelector::setup(const MusicDataRef& music, const VideoDataRef& video, int)
{
    music_ = music;
    video_ = video;
    // Cleared before the count check, so a count of 0 or less, or above kMaxHostListLength, leaves
    // no medium and every later lookup finds nothing.
    media_.clear();
    const int count = video_.sourceCount();
    if (count <= 0 || count > kMaxHostListLength)
        return;
    // Sized for every source, so the entries of non-video sources stay empty and their lookups
    // find no slice or point.
    media_.resize(static_cast<size_t>(count));
    for (int m = 0; m < count; ++m) {
        if (!video_.isVideoSource(m))
            continue;
        video_.selectSource(m);
        MediumData& medium = media_[static_cast<size_t>(m)];
        for (SliceRef& slice : video_.slices())
            medium.slices.push_back({slice.startTime(), slice.endTime(), slice});
        mergeSectionPoints(medium);
    }
}

// Of the medium the video data processor has current.
void TransitionSelector::mergeSectionPoints(MediumData& medium)
{
    // Ranges [0, 10] and [12, 20] with cuts 5, 11 and 15 give points 0, 5, 10, 12, 15, 20; a cut
    // outside every range, or on a range's end, is not added as a cut.
    const std::vector<float> cuts = video_.shotBoundaries();
    for (const FloatPair& range : video_.usableRanges()) {
        medium.sectionPoints.push_back(range.first);
        for (float cut : cuts)
            if (range.first < cut && cut < range.second)
                medium.sectionPoints.push_back(cut);
        medium.sectionPoints.push_back(range.second);
    }
}

const TransitionSelector::MediumData* TransitionSelector::mediumAt(int medium) const
{
    // A negative or too large index gives null, which every lookup below treats as a medium
    // without data.
    if (medium < 0 || static_cast<size_t>(medium) >= media_.size())
        return nullptr;
    return &media_[static_cast<size_t>(medium)];
}

std::optional<float> TransitionSelector::boundAtOrAfter(float t, int medium) const
{
    // The first point in list order at or above t − 0.001: an end of 10.0005 still reaches point
    // 10.
    if (const MediumData* data = mediumAt(medium))
        for (float point : data->sectionPoints)
            if (point >= t - kBoundTolerance)
                return point;
    return std::nullopt;
}

std::optional<float> TransitionSelector::boundAfter(float t, int medium) const
{
    if (const MediumData* data = mediumAt(medium))
        for (float point : data->sectionPoints)
            if (point > t)
                return point;
    return std::nullopt;
}

// A start a rounding error before a section point is at that point, as an end
// just past one is: the point before it may end another usable range.
std::optional<float> TransitionSelector::boundAtOrBefore(float t, int medium) const
{
    // Keeps the last match in list order: a start of 4.9995 takes point 5.
    std::optional<float> bound;
    if (const MediumData* data = mediumAt(medium))
        for (float point : data->sectionPoints)
            if (point <= t + kBoundTolerance)
                bound = point;
    return bound;
}

// ---------------------------------------------------------------------------

float TransitionSelector::lengthInBeats(float feature, float previousBeats, float nextBeats)
{
    // Without a name curve the name stays "TRANSITION"; "CUT", or a neighbour of 0.1 beats or
    // less, gives 0 beats.
    std::string name = kTransitionName;
    nameCurve_.lookup(feature, name);
    float result = 0.0f;
    if (name != kCutName && previousBeats > minNeighbourLength_ && nextBeats > minNeighbourLength_) {
        float beats = 1.0f;
        // Without a length curve the length is 1 beat; with points (0, 1) and (1, 3), feature 0.5
        // gives 2 beats, and a scale of 1.5 makes 3.
        lengthCurve_.lookup(feature, beats);
        result = beats * lengthScale_;
    }
    currentName_ = name;
    return result;
}

float TransitionSelector::transitionLength(float feature, float previousLength, float nextLength)
{
    // At 120 beats per minute a 2-second neighbour is 2 × 120 / 60 = 4 beats, and 1 beat comes
    // back as 0.5 seconds; tempo_ starts at −1, which counts as 120.
    const float beatsPerMinute = usableTempo(tempo_);
    const float beats = lengthInBeats(feature, previousLength * beatsPerMinute * kMinutesPerSecond,
                                      nextLength * beatsPerMinute * kMinutesPerSecond);
    return beats * kSecondsPerMinute / beatsPerMinute;
}

void TransitionSelector::pickTransition(boost::shared_ptr<destl::EffectParam>& choice)
{
    const int available = static_cast<int>(genericTransitions_.size());
    // An empty generic list gives the fade before the name is looked at, even for "CUT".
    if (available == 0) {
        choice = defaultFade();
        return;
    }
    if (currentName_ == kCutName) {
        choice.reset();
        return;
    }
    // No transition repeats across the end of a cycle.
    if (randomOrder_ && cycleCounter_ == 0) {
        // order_ has one entry per generic transition here, since setTransitions and select size
        // it; the previous cycle's last entry is remembered so that, with two or more entries, the
        // new cycle does not open with it.
        const int last = order_.back();
        shuffleOnCrt(order_);
        if (order_.front() == last)
            std::swap(order_.front(), order_.back());
    }
    // The counter advances for every pick, named ones too, and wraps at the generic count.
    const int b = order_[static_cast<size_t>(cycleCounter_ % available)];
    cycleCounter_ = (cycleCounter_ + 1) % available;
    if (currentName_ == kTransitionName) {
        choice = genericTransitions_[static_cast<size_t>(b)];
        return;
    }
    // The named rotation uses the counter as advanced: with three generic and two named
    // transitions, a counter of 0 becomes 1 and the second named one is taken.
    const auto named = namedTransitions_.equal_range(currentName_);
    const auto count = std::distance(named.first, named.second);
    if (count == 0) {
        choice = defaultFade();
        return;
    }
    choice = std::next(named.first, cycleCounter_ % count)->second;
}

// ---------------------------------------------------------------------------

std::optional<double> TransitionSelector::nextSignatureTime(double t, int medium) const
{
    if (const MediumData* data = mediumAt(medium))
        for (const TimedSlice& slice : data->slices)
            if (slice.end >= t)
                return slice.end;
    return std::nullopt;
}

const TransitionSelector::TimedSlice* TransitionSelector::signatureBefore(double t, int medium) const
{
    const MediumData* data = mediumAt(medium);
    if (!data || data->slices.empty())
        return nullptr;
    const TimedSlice* found = &data->slices.front();
    for (const TimedSlice& slice : data->slices)
        if (slice.start <= t)
            found = &slice;
    return found;
}

// The slice the next piece starts in, unless that slice runs past the next
// section point: the next piece then starts a new shot, judged by the slice
// before it.
const TransitionSelector::TimedSlice* TransitionSelector::signatureAfter(double t, int medium) const
{
    const std::optional<double> end = nextSignatureTime(t, medium);
    const std::optional<float> bound = boundAfter(static_cast<float>(t), medium);
    if (!end || (bound && *end >= *bound))
        return signatureBefore(t, medium);
    const std::vector<TimedSlice>& slices = mediumAt(medium)->slices;
    for (const TimedSlice& slice : slices)
        if (slice.end > t)
            return &slice;
    return &slices.back();
}

bool TransitionSelector::isContinuousCut(const std::vector<TimeSlot>& selections, size_t i) const
{
    if (i + 1 >= selections.size())
        return false;
    const TimeSlot& first = selections[i];
    const TimeSlot& second = selections[i + 1];
    if (first.isPicture || second.isPicture || first.sourceIndex != second.sourceIndex)
        return false;
    const TimedSlice* before = signatureBefore(first.end, first.sourceIndex);
    const TimedSlice* after = signatureAfter(second.start, second.sourceIndex);
    if (!before || !after)
        return false;
    SliceRef a = before->slice;
    SliceRef b = after->slice;
    const std::vector<uint16_t> signatureA = a.shortList();
    const std::vector<uint16_t> signatureB = b.shortList();
    if (signatureA.size() != signatureB.size())
        return false;
    int difference = 0;
    // The sum stops once it exceeds 499; differences of 200 and 300 already give 500, which is not
    // a continuation.
    for (size_t k = 0; k < signatureA.size() && difference <= kContinuationDistance; ++k)
        difference += std::abs(static_cast<int>(signatureA[k]) - static_cast<int>(signatureB[k]));
    return difference <= kContinuationDistance;
}

float TransitionSelector::mediaSlack(const TimeSlot& selection) const
{
    // With section points 0, 5 and 10, a selection from 6 to 7 has lower 5 and upper 10, a slack
    // of 5.
    const std::optional<float> upper = boundAtOrAfter(selection.end, selection.sourceIndex);
    const std::optional<float> lower = boundAtOrBefore(selection.start, selection.sourceIndex);
    if (!upper || !lower)
        return 0.0f;
    return *upper - *lower;
}

void TransitionSelector::extendMediaSegment(TimeSlot& selection, float halfLength, float ratio, bool atStart) const
{
    const std::optional<float> lower = boundAtOrBefore(selection.start, selection.sourceIndex);
    const std::optional<float> upper = boundAtOrAfter(selection.end, selection.sourceIndex);
    if (!lower || !upper)
        return;
    // The selection grows by half × ratio seconds of footage, its share of the overlap in music
    // time scaled to source time.
    const float length = static_cast<float>(selection.duration()) + halfLength * ratio;
    if (atStart) {
        // At the start, start moves back first; if the margin stops it, end moves on to keep the
        // length: 1 to 3 in section 0 to 10 with length 4 becomes 0.1 to 4.1.
        selection.start = std::max(selection.end - length, *lower + kSectionMargin);
        selection.end = std::min(selection.start + length, *upper - kSectionMargin);
    } else {
        // At the end, end moves first, and start gives way when the margin stops end.
        selection.end = std::min(selection.start + length, *upper - kSectionMargin);
        selection.start = std::max(selection.end - length, *lower + kSectionMargin);
    }
}

// ---------------------------------------------------------------------------

void TransitionSelector::select(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections,
                                EffectParamList& transitions)
{
    // Checked before anything changes, so a mismatch leaves the selector and all lists as they
    // were.
    if (segments.size() != selections.size())
        throw std::invalid_argument("TransitionSelector::select: one selection per segment");
    // Every call restarts the rotation from the identity order, reshuffled at the first pick when
    // random.
    restartOrder();
    if (segments.empty())
        return;
    TimedDataRef feature = music_.intensity(segments.front().start, segments.back().end);
    TimedDataRef tempoSeries = music_.tempoCurve(segments.front().start, segments.back().end);
    // Joint i + 1 reads piece i's length as it came in, not as joint i stretched it; transitions
    // are appended to whatever the list already holds.
    const std::vector<TimeSlot> before = segments;
    for (size_t i = 1; i < segments.size(); ++i)
        transitions.push_back(transitionAtJoint(i, before, segments, selections, feature, tempoSeries));
}

// The joint between pieces i - 1 and i; `before` holds the segments as they
// came in.
boost::shared_ptr<destl::EffectParam>
TransitionSelector::transitionAtJoint(size_t i, const std::vector<TimeSlot>& before, std::vector<TimeSlot>& segments,
                                      std::vector<TimeSlot>& selections, TimedDataRef& feature,
                                      TimedDataRef& tempoSeries)
{
    const TimeSlot& previous = before[i - 1];
    const float previousLength = static_cast<float>(previous.duration());
    const float nextLength = static_cast<float>(before[i].duration());
    const float intensity = feature.valueAt(previous.start);
    tempo_ = tempoSeries.valueAt(previous.start);
    float length = transitionLength(intensity, previousLength, nextLength);

    boost::shared_ptr<destl::EffectParam> choice;
    if (length != 0.0f)
        pickTransition(choice);
    if (!choice) {
        // No transition chosen: a continuing shot gets a 0.4-second fade, anything else a hard cut
        // of length 0.
        const bool continuous = isContinuousCut(selections, i - 1);
        choice = continuous ? defaultFade() : nullptr;
        length = continuous ? kContinuationFade : 0.0f;
    }
    // Neighbours of 2 s and 1 s cap the overlap at 0.8 s.
    length = std::min(length, kOverlapShare * std::min(previousLength, nextLength));
    // The later piece is capped first, then the earlier one; each may lower length further.
    const float nextRatio = capBySlack(selections[i], segments[i], length);
    const float previousRatio = capBySlack(selections[i - 1], segments[i - 1], length);
    // The negated test also sends a length that is not a number to a hard cut.
    if (!(length > kShortestTransition) || !choice)
        return nullptr;

    const float half = length / 2.0f;
    if (!selections[i - 1].isPicture)
        extendMediaSegment(selections[i - 1], half, previousRatio, false);
    if (!selections[i].isPicture)
        extendMediaSegment(selections[i], half, nextRatio, true);
    segments[i - 1].end += half;
    segments[i].start -= half;
    return choice;
}

// A footage selection, or its segment, of length 0 or less has no ratio and
// takes no transition.
float TransitionSelector::capBySlack(const TimeSlot& selection, const TimeSlot& segment, float& length) const
{
    if (selection.isPicture)
        return 0.0f;
    const float footage = static_cast<float>(selection.duration());
    const float musicTime = static_cast<float>(segment.duration());
    if (!(footage > 0.0f) || !(musicTime > 0.0f)) {
        length = 0.0f;
        return 0.0f;
    }
    const float ratio = footage / musicTime;
    // Spare footage over the ratio, doubled because each side takes half: 4 s of footage over a 2
    // s segment is ratio 2, and a slack of 6 leaves 2 s spare, 1 s of music, so the length is at
    // most 2.
    length = std::min(length, 2.0f * std::max(0.0f, (mediaSlack(selection) - footage) / ratio));
    return ratio;
}

} // namespace constr
