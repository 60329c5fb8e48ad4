// The keep-all sequence builder: all usable footage and every picture in the
// user's order, repeated in whole passes until the target length is covered,
// cut into segments with the style's transitions at the joints and cut off at
// the target length.
#include "style/fullreelstylesbase.h"

#include "platform/comptr.h"
#include "timeline/description.h"
#include "timeline/impulseparam.h"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace {

// Long footage is split into pieces of at least this when the material is
// shuffled or pictures are interleaved.
constexpr float kShuffledShotLength = 5.0f;

float lengthOf(const FloatPair& range)
{
    return range.second - range.first;
}

} // namespace

void FullreelStylesBase::buildSequence(const style::ConstructionContext& context, WorkLists& lists, uint32_t* status)
{
    readTargetFromMusic(context.appInfo, &context.music, context.flags);
    const int mediaCount = context.video.sourceCount();
    constr::VideoVirtualSrc::BuildOptions options;
    options.passes = passCount(targetLength, mediaCount);
    std::vector<int> pictures = pictureList(context.video, mediaCount, options.passes);
    options.interleave = chooseCutRules(context.flags);

    // The stored shuffle level, not the working one: a level once used stays.
    options.shuffle = static_cast<float>(shuffleLevel);
    options.maxShotLength = maxShotLength;
    options.pictureDuration = pictureDuration;
    options.dropInnerCuts = noEdits;
    virtualSource.build(context.video, pictures, options);
    std::vector<FloatPair> shotRanges;
    virtualSource.getShotRanges(shotRanges);

    if (context.flags & kPrefMusicSections)
        context.music.applyOption100();
    musicCurve = context.music.intensity(0.0f, naturalLength);
    const std::vector<bool> jointFlags = shotFactors(context, shotRanges);

    const float overlaps = layOutSegments(shotRanges, jointFlags, lists);
    giveOverlapBack(lists.cutSegments, overlaps);
    const bool trimmed = cutAtTarget(lists);
    centreOverlaps(lists);
    mapSelections(shotRanges, trimmed, lists);
    placeEffects(context.appInfo, lists);

    // The music data processor learns the production's final length.
    context.music.setDuration(lists.cutSegments.back().end);
    computeMakeStatus(context, lists, status);
}

// With the user's length, the target is the music length, which the
// preparation set to that length, read from a fresh music data processor. When
// the host gives none, the construction's own music data processor holds the
// same length; without either the target stays as the duration range set it.
void FullreelStylesBase::readTargetFromMusic(IKXAppInfo* info, MusicDataRef* music, UserPrefFlags flags)
{
    MusicDataRef fresh;
    CComPtr<IKXMediaData> mediaData;
    uintptr_t handle = 0;
    if (SUCCEEDED(info->GetMediaData(&mediaData)) && mediaData && SUCCEEDED(mediaData->GetMusicDPHandle(&handle)))
        fresh.reset(hostObject<IMusicData>(handle));
    if (!(flags & kPrefUserLength))
        return;
    if (fresh.raw())
        targetLength = fresh.duration();
    else if (music->raw())
        targetLength = music->duration();
}

// Every picture once per pass.
std::vector<int> FullreelStylesBase::pictureList(VideoDataRef& video, int mediaCount, int passes)
{
    std::vector<int> once;
    for (int medium = 0; medium < mediaCount; ++medium)
        if (!video.isVideoSource(medium))
            once.push_back(medium);
    std::vector<int> pictures;
    pictures.reserve(once.size() * static_cast<size_t>(passes));
    for (int pass = 0; pass < passes; ++pass)
        pictures.insert(pictures.end(), once.begin(), once.end());
    return pictures;
}

// Without transitions the host's cuts inside usable ranges go; shuffled or
// interleaved material is cut into short pieces first.
bool FullreelStylesBase::chooseCutRules(UserPrefFlags flags)
{
    if (!(transitionLength > 0.0f))
        noEdits = true;
    if (workingShuffle > 0.0f) {
        maxShotLength = kShuffledShotLength;
        shuffleLevel = workingShuffle;
        noEdits = false;
    }
    const bool interleave = (flags & kPrefInterleavePictures) != 0;
    if (interleave && pictureCount > 0)
        maxShotLength = kShuffledShotLength;
    return interleave;
}

// One length factor and one joint flag per shot range; the speed ramp first
// cuts the shots into pieces.
std::vector<bool> FullreelStylesBase::shotFactors(const style::ConstructionContext& context,
                                                  std::vector<FloatPair>& shotRanges)
{
    std::vector<bool> jointFlags;
    if (speedRamp) {
        lengthFactors.clear();
        applySpeedRamp(context, shotRanges, jointFlags);
        return jointFlags;
    }
    std::vector<float> factors(shotRanges.size(), 1.0f);
    if (!lengthFactors.empty())
        for (size_t i = 0; i < factors.size(); ++i)
            factors[i] = lengthFactors[i % lengthFactors.size()];
    lengthFactors.swap(factors);
    jointFlags.assign(shotRanges.size(), true);
    return jointFlags;
}

// Segment after segment; a joint between two shots longer than the minimum
// takes the next transition template and overlaps the next segment's start by
// the transition length. Gives the sum of the overlaps.
//
// Both segments must also be longer than the transition: a transition longer
// than a segment would lay three clips over one another and reach past the
// segment it leaves, which no timeline can hold.
float FullreelStylesBase::layOutSegments(const std::vector<FloatPair>& shotRanges, const std::vector<bool>& jointFlags,
                                         WorkLists& lists) const
{
    std::vector<TimeSlot>& cutSegments = lists.cutSegments;
    EffectParamList& jointTransitions = lists.jointTransitions;
    const size_t count = shotRanges.size();
    cutSegments.reserve(count);
    jointTransitions.reserve(count);
    float position = 0.0f;
    float overlap = 0.0f;
    float summed = 0.0f;
    size_t nextTemplate = 0;
    for (size_t i = 0; i < count; ++i) {
        const float length = lengthOf(shotRanges[i]);
        const float segmentLength = length * lengthFactors[i];
        cutSegments.emplace_back(position - overlap, segmentLength, -1);
        summed = summed + overlap;
        position = cutSegments.back().end;
        if (i + 1 == count)
            break;
        const float nextLength = lengthOf(shotRanges[i + 1]);
        const bool takesTransition = length > minTransitionShot && nextLength > minTransitionShot &&
                                     transitionLength > 0.0f && jointFlags[i] && !transitions.empty() &&
                                     segmentLength > transitionLength &&
                                     nextLength * lengthFactors[i + 1] > transitionLength;
        if (takesTransition) {
            overlap = transitionLength;
            jointTransitions.push_back(transitions[nextTemplate]);
            nextTemplate = (nextTemplate + 1) % transitions.size();
        } else {
            overlap = 0.0f;
            jointTransitions.emplace_back();
        }
    }
    return summed;
}

// The overlaps are shared out over all segments: each starts later and lasts
// longer, so the sequence ends at the sum of the segment lengths and every
// overlap stays as it was. A segment after a hard cut starts exactly where the
// one before it ends: rounding would otherwise leave a sliver of overlap that
// the centring would take for a transition's.
void FullreelStylesBase::giveOverlapBack(std::vector<TimeSlot>& cutSegments, float overlaps)
{
    const float delta = overlaps / static_cast<float>(cutSegments.size());
    float previousEnd = 0.0f;
    for (size_t n = 0; n < cutSegments.size(); ++n) {
        const TimeSlot old = cutSegments[n];
        cutSegments[n] = TimeSlot(old.start + static_cast<float>(n) * delta, (old.end - old.start) + delta, -1);
        if (n > 0 && old.start == previousEnd)
            cutSegments[n].start = cutSegments[n - 1].end;
        previousEnd = old.end;
    }
}

// Unless the target is the natural length itself, the segments starting at or
// after the target go and the last one ends at the target.
bool FullreelStylesBase::cutAtTarget(WorkLists& lists) const
{
    std::vector<TimeSlot>& cutSegments = lists.cutSegments;
    if (targetLength == naturalLength)
        return false;
    const auto beyond = std::find_if(cutSegments.begin(), cutSegments.end(),
                                     [this](const TimeSlot& segment) { return !(segment.start < targetLength); });
    cutSegments.erase(beyond, cutSegments.end());
    // A target inside the last overlap ends the segment before it: the last
    // segment would lie within that segment's span and end before it.
    while (cutSegments.size() > 1 && cutSegments[cutSegments.size() - 2].end >= targetLength)
        cutSegments.pop_back();
    if (cutSegments.empty())
        throw ConstructionError("no material before the target length");
    TimeSlot& last = cutSegments.back();
    last.end = last.start + (targetLength - last.start);
    lists.jointTransitions.resize(cutSegments.size() - 1);
    return true;
}

// Louder music, longer overlap: between half and the whole transition length,
// the earlier segment's end staying.
//
// No segment starts before the one two back has ended: three clips at once
// cannot be laid out on the two layers a transition plays on. Where that
// leaves an overlap the layout would not see as one, the joint becomes a hard
// cut.
void FullreelStylesBase::centreOverlaps(WorkLists& lists)
{
    std::vector<TimeSlot>& cutSegments = lists.cutSegments;
    for (size_t i = 0; i + 1 < cutSegments.size(); ++i) {
        const float end = cutSegments[i].end;
        float& nextStart = cutSegments[i + 1].start;
        if (!(end - nextStart > 0.0f))
            continue;
        const float middle = (nextStart + end) * 0.5f;
        // The host's intensity is a level in [0, 1].
        const float level = unitLevel(musicCurve.valueAt(middle));
        nextStart = end - (level + 1.0f) * 0.5f * transitionLength;
        if (i > 0 && nextStart < cutSegments[i - 1].end)
            nextStart = cutSegments[i - 1].end;
        if (!(end - nextStart > destl::kLayoutOverlapTolerance)) {
            nextStart = end;
            lists.jointTransitions[i].reset();
        }
    }
}

// Segment i is filled from shot i; a last segment cut at the target takes as
// much of its shot as it lasts, at most the whole shot.
void FullreelStylesBase::mapSelections(const std::vector<FloatPair>& shotRanges, bool trimmed, WorkLists& lists) const
{
    const std::vector<TimeSlot>& cutSegments = lists.cutSegments;
    std::vector<TimeSlot>& sourceSelections = lists.sourceSelections;
    sourceSelections.reserve(cutSegments.size());
    for (size_t i = 0; i < cutSegments.size(); ++i) {
        const FloatPair& shot = shotRanges[i];
        float length = lengthOf(shot);
        if (trimmed && i + 1 == cutSegments.size()) {
            length = static_cast<float>(cutSegments[i].duration()) / lengthFactors[i];
            if (shot.first + length > shot.second)
                length = lengthOf(shot);
        }
        TimeSlot selection(shot.first, length, -1);
        virtualSource.mapToSource(selection);
        sourceSelections.push_back(selection);
    }
}

// Pan and zoom on the pictures, the light-flash overlay when the style has
// one, and the style's global effects once over the whole production.
void FullreelStylesBase::placeEffects(IKXAppInfo* info, WorkLists& lists)
{
    imageComp->setAllSlots(mediaSelector->allSlotsFlag());
    imageComp->compose(info, lists);

    if (flashOverlay) {
        auto flash = boost::make_shared<destl::FlashParam>();
        flash->setColorEnabled(flashColour);
        flash->setSizeMultiplier(0.2);
        // The flash is made anew for every construction: the last one's goes,
        // so that flashes do not pile up between initializations.
        oneOffComp->clearTemplates();
        oneOffComp->addTemplate(flash);
        oneOffComp->setRate(flashRate);
        oneOffComp->compose(info, lists);
    }

    const FloatPair whole(lists.cutSegments.front().start, lists.cutSegments.back().end);
    for (const boost::shared_ptr<destl::EffectParam>& effect : globalEffects)
        lists.placedEffects.push_back({effect, whole, PlacedEffect::kWholeProduction});
}
