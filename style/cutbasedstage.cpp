// The generic sequence stage: a production cut to the music. The cut point
// selector cuts the music at its scored cut candidates, the media selector
// fills every segment with footage or a picture, the transition selector
// joins the segments by the music's intensity and all five compositors place
// their effects. No deliverable runs it: the keep-all styles replace it.
#include "style/genericstyle.h"

#include "utils/progress.h"

namespace style {

namespace {

// A picture's selection under the all-slots flag: a token length of footage.
constexpr float kAllSlotsSelection = 0.01f;

} // namespace

void GenericStyle::buildSequence(const ConstructionContext& context, WorkLists& lists, uint32_t* status)
{
    reportProgress(5, 100);
    selectCutPoints(context, lists);
    reportProgress(10, 100);
    selectMedia(context, lists, workingTimeScale);
    reportProgress(70, 100);
    selectTransitions(context, lists);
    applyCompositors(context, lists);
    computeMakeStatus(context, lists, status);
}

// The segments of the whole music, at least one per picture place, each with
// the footage time it should take: its length times its speed factor.
void GenericStyle::selectCutPoints(const ConstructionContext& context, WorkLists& lists)
{
    cutPointSelector->setSources(context.music, context.video);
    const float length = context.music.duration();
    musicLength = length;
    mediaSelector->setSources(context.appInfo, context.music, context.video);
    const int passes = constr::MediaSelector::passCount(length, naturalLength, context.video.sourceCount());
    const int places = mediaSelector->pictureSlots(length, constr::MediaSelector::kMinimumPictureShare, passes,
                                                   workingTimeScale, pictureDuration);
    cutPointSelector->computeCutPoints(lists.cutSegments, static_cast<unsigned>(places));

    if (mediaSelector->allSlotsFlag()) {
        for (size_t i = 0; i < lists.cutSegments.size(); ++i)
            lists.sourceSelections.emplace_back(0.0f, kAllSlotsSelection, -1);
        return;
    }
    std::vector<float> factors;
    cutPointSelector->speedFactors(lists.cutSegments, factors);
    for (size_t i = 0; i < lists.cutSegments.size(); ++i)
        lists.sourceSelections.emplace_back(0.0f, static_cast<float>(lists.cutSegments[i].duration() * factors[i]),
                                            -1);
}

void GenericStyle::selectMedia(const ConstructionContext& context, WorkLists& lists, double timeScale)
{
    mediaSelector->select(lists.cutSegments, lists.sourceSelections, timeScale, naturalLength, pictureDuration,
                          context.flags);
}

void GenericStyle::selectTransitions(const ConstructionContext& context, WorkLists& lists)
{
    transitionSelector->setup(context.music, context.video, 0);
    transitionSelector->select(lists.cutSegments, lists.sourceSelections, lists.jointTransitions);
}

// The style's transitions are not handed on: the transition selector placed
// them already.
void GenericStyle::applyCompositors(const ConstructionContext& context, WorkLists& lists)
{
    imageComp->setAllSlots(mediaSelector->allSlotsFlag());
    for (effects::Compositor* compositor : std::initializer_list<effects::Compositor*>{
             imageComp.get(), flatComp.get(), decayComp.get(), oneOffComp.get(), globalComp.get()})
        compositor->compose(context.appInfo, lists);
}

// Unlike the keep-all range it keeps the working time scale, music level,
// music length and length factors.
void GenericStyle::computeDurationRange(IKXAppInfo* info, float* min, float* max, float* defaultLength)
{
    float video = 0.0f;
    float music = 0.0f;
    info->GetRefVideoDuration(&video);
    info->GetRefMusicDuration(&music);
    const UserPrefFlags flags = preferenceFlags(info);
    const int pictures = picturesWithoutExclusions(info);
    // Before the first Initialize there is no selector to ask.
    if (cutPointSelector)
        pictureDuration = cutPointSelector->averageShotLength();
    naturalLength = static_cast<float>(static_cast<double>(pictures) * pictureDuration +
                                       static_cast<double>(video) * workingTimeScale);
    limitDurations(naturalLength, music, flags, min, max, defaultLength);
}

} // namespace style
