#include "selection/mediaselector.h"

#include "selection/partitionstrategy.h"
#include "selection/smartpic.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace constr {

namespace {

// A shortfall under 2 % of one pass adds no pass.
constexpr double kPassTolerance = 0.02;
// Picture places leave this much of the music to the footage at least.
constexpr double kSlotTolerance = 0.01;
// A remainder of at most this share of a selection is dropped.
constexpr float kDroppedRemainder = 0.2f;
// The maximum shot length divides the material among this many shots per
// segment.
constexpr double kShotsPerSegment = 1.5;
constexpr float kAny = -1.0f;
constexpr size_t kRangeCount = 4;

float midpoint(const TimeSlot& slot)
{
    return (slot.start + slot.end) / 2.0f;
}

void renumber(std::vector<TimeSlot>& slots)
{
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].position = static_cast<int>(i);
}

} // namespace

MediaSelector::MediaSelector() : virtualSource_(boost::make_shared<VideoVirtualSrc>()), curveA_(true), curveB_(true) {}

MediaSelector::~MediaSelector() = default;

void MediaSelector::setSources(IKXAppInfo* appInfo, const MusicDataRef& music, const VideoDataRef& video)
{
    appInfo_ = appInfo;
    music_ = music;
    video_ = video;
}

void MediaSelector::setRanges(const float* values, int count)
{
    ranges_.assign(values, values + std::max(count, 0));
}

void MediaSelector::setListA(const float* values, int count)
{
    listA_.assign(values, values + std::max(count, 0));
}

void MediaSelector::setListB(const float* values, int count)
{
    listB_.assign(values, values + std::max(count, 0));
}

void MediaSelector::addCurvePoints(const float* pairs, int count)
{
    for (int i = 0; i < count; ++i)
        curveA_.addPoint(pairs[2 * i], pairs[2 * i + 1]);
}

int MediaSelector::passCount(float musicLength, float naturalLength, int mediaCount)
{
    const double passes = passesNeeded(musicLength, naturalLength);
    const int most = maxPasses(mediaCount);
    if (!(naturalLength > 0.0f) || !(passes >= 1.0))
        return 1;
    return passes > most ? most : static_cast<int>(passes);
}

double MediaSelector::passesNeeded(float musicLength, float naturalLength)
{
    return std::ceil(static_cast<double>(musicLength) / naturalLength - kPassTolerance);
}

int MediaSelector::maxPasses(int mediaCount)
{
    return kMaxShowings / std::max(mediaCount, 1);
}

// q1: the share of the music that every picture shown in every pass fills;
// q2: the share the footage leaves. The places fill min(q1, max(minimum, q2))
// of the music.
int MediaSelector::pictureSlots(float musicLength, float minimumShare, int passes, double timeScale,
                                float pictureSeconds)
{
    const float d = musicLength;
    const float a = pictureSeconds;
    if (!(d > 0.0f) || !(a > 0.0f))
        return 0;
    const int pictures = video_.imageCount();
    const float x = video_.totalDuration();
    const float q1 = static_cast<float>(pictures) * static_cast<float>(passes) * a / d;
    const double q2 = 1.0 - passes * x * timeScale / d;
    const double q = std::min(static_cast<double>(q1), std::max(static_cast<double>(minimumShare), q2));
    const double places = std::ceil((q * d - kSlotTolerance) / a);
    // The formula never gives more than a place per showing of a picture.
    const double most = static_cast<double>(std::max(pictures, 0)) * passes;
    return places > 0.0 ? static_cast<int>(std::min(places, most)) : 0;
}

void MediaSelector::choosePictures(int count, int passes, std::vector<int>& pictures)
{
    std::vector<PictureNote> notes;
    const int sources = video_.sourceCount();
    for (int i = 0; i < sources; ++i) {
        video_.selectSource(i);
        if (!video_.isVideoSource(i))
            notes.push_back({video_.sourceName(), i});
    }
    std::vector<int> all;
    for (const PictureNote& note : notes)
        all.push_back(note.sourceIndex);
    const int n = static_cast<int>(notes.size());

    // Once count is n or below it stays, and so does the scorer's choice.
    std::vector<int> chosen;
    for (int pass = 0; pass < passes; ++pass) {
        if (count >= n) {
            pictures.insert(pictures.end(), all.begin(), all.end());
            if (count > n)
                count -= n;
            continue;
        }
        if (chosen.empty())
            SmartPic().selectPictures(chosen, count, notes, appInfo_);
        pictures.insert(pictures.end(), chosen.begin(), chosen.end());
    }
}

void MediaSelector::select(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections, double timeScale,
                           float naturalLength, float pictureSeconds, UserPrefFlags flags)
{
    if (segments.size() != selections.size())
        throw std::invalid_argument("as many segments as selections are selected for");
    if (segments.empty())
        return;
    if (!(timeScale > 0.0))
        timeScale = 1.0;
    const float musicLength = music_.duration();
    const int passes = passCount(musicLength, naturalLength, video_.sourceCount());
    std::vector<int> pictures;
    const int places = pictureSlots(musicLength, kMinimumPictureShare, passes, timeScale, pictureSeconds);
    if (places != 0)
        choosePictures(places, passes, pictures);
    buildVirtualSource(pictures, passes, timeScale, pictureSeconds, segments.size(), flags);

    std::vector<bool> joined;
    PartitionStrategy4().partition(*this, music_, virtualSource_, segments, selections, allSlots_, joined);
    mergeFlaggedRuns(segments, selections, joined);
    splitAtItemBounds(selections);
    distributeMusicSegments(segments, selections);
    flagPictures(segments, selections);
    mergeSameItemRuns(segments, selections);
    mapToSources(selections);
}

// Shots no longer than the material of all passes shared among one and a half
// shots per segment; pictures last A / k; interleaved unless the host asks
// for interleaving only on request and does not request it.
void MediaSelector::buildVirtualSource(std::vector<int>& pictures, int passes, double timeScale, float pictureSeconds,
                                       size_t segmentCount, UserPrefFlags flags)
{
    const float x = video_.totalDuration();
    const int n = video_.imageCount();
    const double shots = std::trunc(kShotsPerSegment * static_cast<double>(segmentCount));
    VideoVirtualSrc::BuildOptions options;
    options.shuffle = shuffle_;
    options.maxShotLength = static_cast<float>(passes * (x + n * pictureSeconds / timeScale) / shots);
    options.pictureDuration = static_cast<float>(pictureSeconds / timeScale);
    options.passes = passes;
    options.interleave = !(flags & kPrefInterleaveOnRequest) || (flags & kPrefInterleavePictures);
    options.dropInnerCuts = false;
    virtualSource_->build(video_, pictures, options);
}

void MediaSelector::mergeFlaggedRuns(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections,
                                     const std::vector<bool>& flags)
{
    std::vector<TimeSlot> mergedSegments;
    std::vector<TimeSlot> mergedSelections;
    const size_t n = std::min(segments.size(), selections.size());
    for (size_t i = 0; i < n; ++i) {
        TimeSlot segment = segments[i];
        TimeSlot selection = selections[i];
        while (i + 1 < n && i < flags.size() && flags[i]) {
            ++i;
            segment.end = static_cast<float>(segment.end + segments[i].duration());
            selection.end = static_cast<float>(selection.end + selections[i].duration());
        }
        mergedSegments.push_back(segment);
        mergedSelections.push_back(selection);
    }
    renumber(mergedSegments);
    renumber(mergedSelections);
    segments.swap(mergedSegments);
    selections.swap(mergedSelections);
}

// A piece runs from a to the end of the item holding a, or to the end of what
// remains; the axis' end stops the cutting.
void MediaSelector::splitAtItemBounds(std::vector<TimeSlot>& selections) const
{
    const float axisEnd = virtualSource_->getLength();
    std::vector<TimeSlot> pieces;
    for (const TimeSlot& selection : selections) {
        const auto length = static_cast<float>(selection.duration());
        float a = std::max(selection.start, 0.0f);
        float remaining = std::min(selection.end, axisEnd) - a;
        while (remaining > kDroppedRemainder * length && a < axisEnd) {
            const float piece = std::min(remaining, virtualSource_->getShotEndAt(a) - a);
            TimeSlot cut(a, piece, -1);
            if (!(piece > 0.0f) || !(cut.end > a))
                break;
            cut.position = selection.position;
            pieces.push_back(cut);
            a = cut.end;
            remaining -= piece;
        }
    }
    selections.swap(pieces);
}

void MediaSelector::distributeMusicSegments(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections)
{
    std::vector<std::vector<TimeSlot>> piecesOf(segments.size());
    for (const TimeSlot& selection : selections)
        if (selection.position >= 0 && static_cast<size_t>(selection.position) < segments.size())
            piecesOf[static_cast<size_t>(selection.position)].push_back(selection);

    std::vector<TimeSlot> shared;
    std::vector<TimeSlot> pieces;
    for (size_t i = 0; i < segments.size(); ++i) {
        const std::vector<TimeSlot>& own = piecesOf[i];
        double total = 0.0;
        for (const TimeSlot& piece : own)
            total += piece.duration();
        // Each piece ends where the next begins, both rounded from one sum,
        // and the last where the segment does: no overlap, no gap.
        double given = 0.0;
        for (size_t j = 0; j < own.size(); ++j) {
            const double share = total > 0.0 ? own[j].duration() / total : 1.0 / static_cast<double>(own.size());
            TimeSlot segment = segments[i];
            segment.start = static_cast<float>(segments[i].start + given);
            given += segments[i].duration() * share;
            if (j + 1 < own.size())
                segment.end = static_cast<float>(segments[i].start + given);
            shared.push_back(segment);
            pieces.push_back(own[j]);
        }
    }
    renumber(shared);
    renumber(pieces);
    segments.swap(shared);
    selections.swap(pieces);
}

void MediaSelector::flagPictures(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections) const
{
    for (size_t i = 0; i < selections.size() && i < segments.size(); ++i)
        segments[i].isPicture = selections[i].isPicture = virtualSource_->isInPicture(midpoint(selections[i]));
}

void MediaSelector::mergeSameItemRuns(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections) const
{
    std::vector<bool> sameItem(selections.size(), false);
    for (size_t i = 0; i + 1 < selections.size(); ++i) {
        const float here = midpoint(selections[i]);
        const float next = midpoint(selections[i + 1]);
        sameItem[i] = virtualSource_->isInPicture(here) && virtualSource_->isInPicture(next) &&
                      virtualSource_->shotIndexAt(here) == virtualSource_->shotIndexAt(next);
    }
    mergeFlaggedRuns(segments, selections, sameItem);
}

// Every footage piece lies in one item of the axis. Virtual times round
// further from the media's own the longer the axis grows, so a piece mapped
// back is held to its item's stretch of the medium, which lies in a usable
// range.
void MediaSelector::mapToSources(std::vector<TimeSlot>& selections) const
{
    const std::vector<VideoShots>& items = virtualSource_->getShots();
    for (TimeSlot& selection : selections) {
        const int item = virtualSource_->shotIndexAt(selection.start);
        virtualSource_->mapToSource(selection);
        if (item < 0 || selection.isPicture)
            continue;
        const VideoShots& shot = items[static_cast<size_t>(item)];
        selection.start = std::max(selection.start, shot.getSourceStart());
        selection.end = std::min(selection.end, shot.getSourceEnd());
    }
}

// ---------------------------------------------------------------------------

float MediaSelector::target(const TransferCurve<float>& curve, const std::vector<float>& list, float feature,
                            unsigned segment)
{
    float value = kAny;
    if (curve.lookup(feature, value))
        return value;
    return list.empty() ? kAny : list[segment % list.size()];
}

float MediaSelector::randomTime(float low, float high)
{
    return low >= 0.0f && high >= 0.0f ? static_cast<float>(randomPool_.uniform(low, high)) : kAny;
}

void MediaSelector::drawSegmentParams(SliceRef& slice, float feature, unsigned segment)
{
    slice.fetch();
    slice.setTimeRange(kAny, kAny);
    if (ranges_.size() == kRangeCount) {
        const float first = randomTime(ranges_[0], ranges_[2]);
        const float second = randomTime(ranges_[1], ranges_[3]);
        slice.setTimeRange(first, second);
    }
    slice.setQueryParam1(target(curveA_, listA_, feature, segment));
    slice.setQueryParam2(target(curveB_, listB_, feature, segment));
    slice.setQueryParam3(kAny);
}

} // namespace constr
