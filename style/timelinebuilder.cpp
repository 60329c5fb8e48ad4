// The timeline builder: turns the sequence's work lists and the music section
// records into the production description, one video composition and the
// sync-audio, music and sound-effect compositions, and lays the clips out.
#include "style/genericstyle.h"

#include "platform/comptr.h"
#include "timeline/description.h"
#include "timeline/mpeffectparam.h"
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
    const bool disabled = key.isFlagSet("SoundEffectsDisable");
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
std::vector<std::vector<size_t>> effectsBySegment(const std::vector<int>& effectClips, size_t segments)
{
    std::vector<std::vector<size_t>> bySegment(segments);
    for (size_t k = 0; k < effectClips.size(); ++k)
        if (effectClips[k] >= 0 && static_cast<size_t>(effectClips[k]) < segments)
            bySegment[static_cast<size_t>(effectClips[k])].push_back(k);
    return bySegment;
}

} // namespace

namespace style {

void GenericStyle::buildTimeline(IKXAppInfo* info, MusicDataRef* music, VideoDataRef* video,
                                 std::vector<TimeSlot>& cutSegments, std::vector<TimeSlot>& sourceSelections,
                                 EffectParamList& jointTransitions, EffectParamList& placedEffects,
                                 std::vector<FloatPair>& effectRanges, std::vector<int>& effectClips,
                                 std::vector<MusicSectionRecord>& musicSections, destl::TimeLine* description,
                                 UserPrefFlags*)
{
    const bool soundEffects = soundEffectsOn();
    const std::vector<bool> ownSound = ownSoundFlags(info, *video);
    const float productionEnd = cutSegments.empty() ? 0.0f : cutSegments.back().end;

    destl::Track clipTrack;
    destl::Track musicTrack;
    musicTrack.setKind(destl::kMusicTrack);
    destl::Track syncTrack;
    syncTrack.setKind(destl::kSyncAudioTrack);
    destl::Composition syncComposition;
    syncComposition.setKind(4);
    destl::Composition musicComposition;
    musicComposition.setKind(5);
    destl::Composition soundEffectComposition;
    soundEffectComposition.setKind(6);
    destl::Composition videoComposition;

    for (size_t j = 0; j < musicSections.size(); ++j)
        musicTrack.addClip(musicClip(musicSections[j], music->sectionName(static_cast<int>(j))));
    musicTrack.setVolume(1.0);
    musicComposition.addTrack(musicTrack);

    // Clip j shows selection j over segment j; a picture is a black colour
    // clip under the picture effect the compositor put on its segment.
    const std::vector<std::vector<size_t>> clipEffects = effectsBySegment(effectClips, cutSegments.size());
    SoundStops soundStops;
    for (size_t j = 0; j < cutSegments.size() && j < sourceSelections.size(); ++j) {
        const TimeSlot& segment = cutSegments[j];
        const TimeSlot& selection = sourceSelections[j];
        video->selectSource(selection.sourceIndex);
        destl::SrcClip clip;
        if (selection.isPicture) {
            clip = destl::SrcClip(std::string("Color"), 0.0f, static_cast<float>(segment.duration()), segment.start,
                                  segment.end);
            clip.setKind(destl::kColourClip);
            clip.setColour(kPictureColour);
        } else {
            clip = destl::SrcClip(video->sourceName(), selection.start, selection.end, segment.start, segment.end);
            clip.setKind(destl::kVideoClip);
        }
        for (size_t k : clipEffects[j])
            clip.addEffect(effectOver(effectRanges[k].first, effectRanges[k].second, *placedEffects[k]));
        clip.setOrder(static_cast<int>(j));
        clip.setUserId(selection.sourceId);
        clipTrack.addClip(clip);

        const bool hasOwnSound = selection.sourceIndex >= 0 &&
                                 static_cast<size_t>(selection.sourceIndex) < ownSound.size() &&
                                 ownSound[static_cast<size_t>(selection.sourceIndex)];
        if (hasOwnSound && fitSyncAudio(clip)) {
            clip.setKind(destl::kAudioClip);
            soundStops.clearOfSlivers(clip);
            soundStops.add(clip, segment.start);
            syncTrack.addClip(clip);
        }
    }

    // With the first transition the clips go to a track of their own; the
    // clip track keeps only the transitions, over the overlaps.
    std::vector<destl::SrcClip> soundEffectClips;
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
            videoComposition.addTrack(clipTrack);
            clipTrack.clear();
            clipsMoved = true;
        }
        clipTrack.addEffect(effect);
        const auto* multi = dynamic_cast<const MPEffectParam*>(transition.get());
        if (soundEffects && multi)
            multi->scheduleSoundFX(soundEffectClips, start, stop, productionEnd);
    }

    for (size_t k = 0; k < effectClips.size(); ++k)
        if (effectClips[k] < 0)
            videoComposition.addEffect(effectOver(effectRanges[k].first, effectRanges[k].second, *placedEffects[k]));
    videoComposition.addTrack(clipTrack);
    description->addVideoComposition(videoComposition);

    syncTrack.setVolume(1.0);
    syncComposition.addTrack(syncTrack);
    syncComposition.removeEmptyTracks();

    if (soundEffects) {
        for (size_t k = 0; k < placedEffects.size(); ++k) {
            if (const auto* multi = dynamic_cast<const MPEffectParam*>(placedEffects[k].get()))
                multi->scheduleSoundFX(soundEffectClips, effectRanges[k].first, effectRanges[k].second,
                                       productionEnd);
        }
    }
    description->addAudioComposition(syncComposition);
    description->addAudioComposition(musicComposition);
    if (soundEffects) {
        std::stable_sort(soundEffectClips.begin(), soundEffectClips.end());
        soundEffectComposition.distributeClips(soundEffectClips, destl::kSoundEffectTrack);
        description->addAudioComposition(soundEffectComposition);
    }
    description->prepare();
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
