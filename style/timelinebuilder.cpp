// The timeline builder: turns the sequence's work lists and the music section
// records into the production description, one video composition and the
// sync-audio, music and sound-effect compositions, and lays the clips out.
#include "style/genericstyle.h"

#include "platform/comptr.h"
#include "timeline/description.h"
#include "utils/settingskey.h"

#include <algorithm>
#include <cmath>

namespace {

// Times are seconds.
constexpr double kSyncTolerance = 0.001;
// A clip's own sound is left out when it would play slower than this.
constexpr float kMaxSlowDown = 50.0f;
constexpr double kAudioPadding = 0.1;
constexpr int kPictureColour = 0;

// One flag per medium: the medium has its own sound. A host without a source
// list, or a source it cannot give, has none.
std::vector<bool> ownSoundFlags(IKXAppInfo* info, VideoDataRef& video)
{
    const int count = std::max(video.sourceCount(), 0);
    std::vector<bool> flags(static_cast<size_t>(count), false);
    CComPtr<ISourceList> sources;
    if (FAILED(info->QueryInterface(uuidof<ISourceList>(), reinterpret_cast<void**>(&sources))) || !sources)
        return flags;
    for (int medium = 0; medium < count; ++medium) {
        if (!video.isVideoSource(medium))
            continue;
        CComPtr<IKXMediaSource> source;
        LONG hasSync = 0;
        if (SUCCEEDED(sources->getSource(KX_SOURCE_TYPE_VIDEO | KX_SOURCE_TYPE_IMAGE, medium, &source)) && source &&
            SUCCEEDED(source->GetHasSync(&hasSync)))
            flags[static_cast<size_t>(medium)] = hasSync != 0;
    }
    return flags;
}

bool soundEffectsOn()
{
    SettingsKey key;
    key.open();
    const bool disabled = key.isFlagSet(kSoundEffectsDisable);
    key.close();
    return !disabled;
}

destl::SrcClip musicClip(const MusicSectionRecord& record, const std::string& name)
{
    destl::SrcClip clip(name, 0.0f, record.P6.second - record.P1.second, record.P1.second, record.P6.second);
    clip.setKind(destl::kMusicClip);
    clip.setFadeInStart(record.P2.first - record.P1.first);
    clip.setFadeInEnd(record.P3.first - record.P1.first);
    clip.setFadeOutStart(record.P4.first - record.P1.first);
    clip.setFadeOutEnd(record.P5.first - record.P1.first);
    clip.setLevel(record.gain);
    clip.setOrder(record.sectionIndex);
    clip.setUserId(record.hostValue);
    return clip;
}

destl::VideoEffect effectOver(float start, float stop, const destl::EffectParam& param)
{
    destl::VideoEffect effect;
    effect.setStart(start);
    effect.setStop(stop);
    effect.setParam(param);
    return effect;
}

destl::VideoEffect effectOver(const PlacedEffect& placed)
{
    return effectOver(placed.range.first, placed.range.second, *placed.param);
}

// The stops of the sound clips placed so far, for the slivers check.
class SoundStops {
public:
    // A sound clip overlapping an earlier one by no more than the layout's
    // tolerance would stay on that clip's track and overlap it there: it starts
    // where the earlier one stops instead, giving up a little of its padding.
    void clearOfSlivers(destl::SrcClip& clip)
    {
        for (bool moved = true; moved;) {
            moved = false;
            for (float stop : stops_) {
                const float overlap = stop - clip.getStart();
                if (overlap > 0.0f && overlap <= destl::kLayoutOverlapTolerance) {
                    clip.setMediaStart(clip.getMediaStart() + overlap);
                    clip.setStart(stop);
                    moved = true;
                }
            }
        }
    }

    // Segments start ever later, and a sound clip starts at most the padding
    // before its segment: no later clip reaches a stop before that.
    void add(const destl::SrcClip& clip, float segmentStart)
    {
        const float reach = static_cast<float>(segmentStart - kAudioPadding);
        stops_.erase(std::remove_if(stops_.begin(), stops_.end(), [reach](float stop) { return stop <= reach; }),
                     stops_.end());
        stops_.push_back(clip.getStop());
    }

private:
    std::vector<float> stops_;
};

// The effects placed on each segment, by segment; whole-production ones apart.
std::vector<std::vector<size_t>> effectsBySegment(const std::vector<PlacedEffect>& placedEffects, size_t segments)
{
    std::vector<std::vector<size_t>> bySegment(segments);
    for (size_t k = 0; k < placedEffects.size(); ++k) {
        const int clip = placedEffects[k].clip;
        if (clip >= 0 && static_cast<size_t>(clip) < segments)
            bySegment[static_cast<size_t>(clip)].push_back(k);
    }
    return bySegment;
}

} // namespace

namespace style {

struct GenericStyle::TimelineBuild {
    const ConstructionContext& context;
    const WorkLists& lists;
    const bool soundEffects;
    // Where the last segment ends; no sound effect runs past it.
    const float productionEnd;

    destl::Composition music;
    // The clips' track until the first transition hands it to the video
    // composition; from then on it holds the transitions.
    destl::Track clipTrack;
    destl::Track syncTrack;
    destl::Composition video;
    std::vector<destl::SrcClip> soundEffectClips;
};

void GenericStyle::buildTimeline(const ConstructionContext& context, const WorkLists& lists,
                                 const std::vector<MusicSectionRecord>& musicSections, destl::TimeLine* description)
{
    const float productionEnd = lists.cutSegments.empty() ? 0.0f : lists.cutSegments.back().end;
    TimelineBuild build{context, lists, soundEffectsOn(), productionEnd, {}, {}, {}, {}, {}};
    addMusic(build, musicSections);
    addClips(build);
    addTransitions(build);
    build.video.addTrack(build.clipTrack);
    addProductionEffects(build);
    addSoundEffects(build);

    description->addVideoComposition(build.video);
    destl::Composition sync;
    sync.setKind(destl::kSyncAudioComposition);
    build.syncTrack.setVolume(1.0);
    sync.addTrack(build.syncTrack);
    sync.removeEmptyTracks();
    description->addAudioComposition(sync);
    description->addAudioComposition(build.music);
    if (build.soundEffects) {
        std::stable_sort(build.soundEffectClips.begin(), build.soundEffectClips.end());
        destl::Composition soundEffects;
        soundEffects.setKind(destl::kSoundEffectComposition);
        soundEffects.distributeClips(build.soundEffectClips, destl::kSoundEffectTrack);
        description->addAudioComposition(soundEffects);
    }
    description->prepare();
}

// One music clip per music section record.
void GenericStyle::addMusic(TimelineBuild& build, const std::vector<MusicSectionRecord>& musicSections)
{
    destl::Track track;
    track.setKind(destl::kMusicTrack);
    for (size_t j = 0; j < musicSections.size(); ++j)
        track.addClip(musicClip(musicSections[j], build.context.music.sectionName(static_cast<int>(j))));
    track.setVolume(1.0);
    build.music.setKind(destl::kMusicComposition);
    build.music.addTrack(track);
}

// Clip j shows selection j over segment j; a picture is a black colour clip
// under the picture effect the compositor put on its segment. A clip of a
// medium with its own sound brings that sound along on the sync track.
void GenericStyle::addClips(TimelineBuild& build) const
{
    const std::vector<TimeSlot>& cutSegments = build.lists.cutSegments;
    const std::vector<TimeSlot>& sourceSelections = build.lists.sourceSelections;
    VideoDataRef& video = build.context.video;
    build.syncTrack.setKind(destl::kSyncAudioTrack);
    const std::vector<bool> ownSound = ownSoundFlags(build.context.appInfo, video);
    const std::vector<std::vector<size_t>> clipEffects =
        effectsBySegment(build.lists.placedEffects, cutSegments.size());
    SoundStops soundStops;
    for (size_t j = 0; j < cutSegments.size() && j < sourceSelections.size(); ++j) {
        const TimeSlot& segment = cutSegments[j];
        const TimeSlot& selection = sourceSelections[j];
        video.selectSource(selection.sourceIndex);
        destl::SrcClip clip;
        if (selection.isPicture) {
            clip = destl::SrcClip(destl::kColourSourceName, 0.0f, static_cast<float>(segment.duration()), segment.start,
                                  segment.end);
            clip.setKind(destl::kColourClip);
            clip.setColour(kPictureColour);
        } else {
            clip = destl::SrcClip(video.sourceName(), selection.start, selection.end, segment.start, segment.end);
            clip.setKind(destl::kVideoClip);
        }
        for (size_t k : clipEffects[j])
            clip.addEffect(effectOver(build.lists.placedEffects[k]));
        clip.setOrder(static_cast<int>(j));
        clip.setUserId(selection.sourceId);
        build.clipTrack.addClip(clip);

        const bool hasOwnSound = selection.sourceIndex >= 0 &&
                                 static_cast<size_t>(selection.sourceIndex) < ownSound.size() &&
                                 ownSound[static_cast<size_t>(selection.sourceIndex)];
        if (hasOwnSound && fitSyncAudio(clip)) {
            clip.setKind(destl::kAudioClip);
            soundStops.clearOfSlivers(clip);
            soundStops.add(clip, segment.start);
            build.syncTrack.addClip(clip);
        }
    }
}

// With the first transition the clips go to a track of their own; the clip
// track keeps only the transitions, over the overlaps.
void GenericStyle::addTransitions(TimelineBuild& build)
{
    const std::vector<TimeSlot>& cutSegments = build.lists.cutSegments;
    const EffectParamList& jointTransitions = build.lists.jointTransitions;
    bool clipsMoved = false;
    for (size_t j = 0; j + 1 < cutSegments.size() && j < jointTransitions.size(); ++j) {
        const boost::shared_ptr<destl::EffectParam>& transition = jointTransitions[j];
        if (!transition)
            continue;
        const float start = cutSegments[j + 1].start;
        const float stop = cutSegments[j].end;
        destl::VideoEffect effect = effectOver(start, stop, *transition);
        effect.setSwapInputs(false);
        if (!clipsMoved) {
            build.video.addTrack(build.clipTrack);
            build.clipTrack.clear();
            clipsMoved = true;
        }
        build.clipTrack.addEffect(effect);
        if (build.soundEffects)
            transition->scheduleSoundFX(build.soundEffectClips, start, stop, build.productionEnd);
    }
}

// The effects that lie over the whole production go on the video composition.
void GenericStyle::addProductionEffects(TimelineBuild& build)
{
    for (const PlacedEffect& placed : build.lists.placedEffects)
        if (placed.clip == PlacedEffect::kWholeProduction)
            build.video.addEffect(effectOver(placed));
}

// The sound effects that the placed effects carry, after the transitions'.
void GenericStyle::addSoundEffects(TimelineBuild& build)
{
    if (!build.soundEffects)
        return;
    for (const PlacedEffect& placed : build.lists.placedEffects)
        placed.param->scheduleSoundFX(build.soundEffectClips, placed.range.first, placed.range.second,
                                      build.productionEnd);
}

// A clip that plays its media slower than real time keeps its sound at the
// clip's length and slows it alike, up to 50 times; one that plays faster cuts
// its sound at the clip's length. A style that keeps clip speed keeps the
// media span.
bool GenericStyle::fitSyncAudio(destl::SrcClip& clip) const
{
    const float span = clip.getStop() - clip.getStart();
    const float media = clip.getMediaStop() - clip.getMediaStart();
    if (std::fabs(span - media) >= kSyncTolerance && !keepClipSpeed) {
        clip.setMediaStop(clip.getMediaStart() + span);
        padAudioClip(clip);
        if (span > media) {
            const float slowDown = span / media;
            if (slowDown > kMaxSlowDown)
                return false;
            clip.setRate(slowDown);
        }
        return true;
    }
    padAudioClip(clip);
    return true;
}

void GenericStyle::padAudioClip(destl::SrcClip& clip)
{
    if (clip.getMediaStart() > kAudioPadding && clip.getStart() > kAudioPadding) {
        clip.setMediaStart(static_cast<float>(clip.getMediaStart() - kAudioPadding));
        clip.setStart(static_cast<float>(clip.getStart() - kAudioPadding));
    }
    clip.setMediaStop(static_cast<float>(clip.getMediaStop() + kAudioPadding));
    clip.setStop(static_cast<float>(clip.getStop() + kAudioPadding));
}

} // namespace style
