// The volume envelope of an audio track: one audio-mixer effect over the whole
// track whose "Vol" property is keyed so that every clip fades in and out.
// Sync sound (the footage's own) gets fades from each clip's length and rate;
// music and sound effects follow the envelope points stored in each clip.
//
// Times are float seconds relative to the start of the first clip; values are
// doubles.
#include "timeline/description.h"

#include "timeline/desnode.h"
#include "timeline/hostcomponents.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEnvelopeTolerance = 0.001;
// Keys closer than this are one.
constexpr double kSameKeyTolerance = 0.0001;
// The envelope stays closed for this long after the last clip.
constexpr double kClosingDelay = 1.0;

// Sync-sound fades: a tenth of the clip, at most 5 s, at least 0.15 s or the
// whole clip when it is shorter.
constexpr double kFadeShare = 0.1;
constexpr double kLongestFade = 5.0;
constexpr double kShortestFade = 0.15;

// Whether b lies more than the tolerance after a.
bool exceedsTolerance(float a, float b)
{
    return b - a > kEnvelopeTolerance;
}

float fadeInLength(float span)
{
    float fade = static_cast<float>(std::min(kFadeShare * span, kLongestFade));
    if (fade <= kShortestFade)
        fade = span <= kShortestFade ? span : static_cast<float>(kShortestFade);
    return fade;
}

// A clip played faster fades out over more of its span.
float fadeOutLength(float span, float rate)
{
    float fade = static_cast<float>(kFadeShare * rate * span);
    if (fade > kShortestFade)
        return static_cast<float>(std::min<double>(fade, kLongestFade));
    return span <= kShortestFade ? span : static_cast<float>(kShortestFade);
}

} // namespace

namespace destl {

HRESULT Track::addVolumeEnvelope(IAMTimeline* timeline, IAMTimelineObj* trackNode, const RenderSettings&)
{
    if (!timeline || !trackNode)
        return E_POINTER;
    sortClips();
    if (clips_.empty())
        return S_OK;
    // The level is divided by each clip's rate; a clip without one has no level.
    if (std::any_of(clips_.begin(), clips_.end(), [](const SrcClip& clip) { return clip.getRate() == 0.0f; }))
        return E_INVALIDARG;
    float t0 = clips_.front().getStart();
    float t1 = clips_.back().getStop();

    CComPtr<IAMTimelineObj> effect;
    HRESULT hr = createNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT, effect);
    if (FAILED(hr))
        return hr;
    effect->SetStartStop(secondsToRefTime(t0), secondsToRefTime(t1));
    effect->SetSubObjectGUID(CLSID_AudMixer);
    CComPtr<IAMTimelineEffectable> effectable;
    hr = trackNode->QueryInterface(IID_IAMTimelineEffectable, reinterpret_cast<void**>(&effectable));
    if (FAILED(hr))
        return hr;
    effectable->EffectInsBefore(effect, -1);

    mixer_.reset(new ParamProperties(effect));
    if (kind_ == kSyncAudioTrack)
        hr = addClipFades(t0, t1);
    else if (kind_ == kMusicTrack || kind_ == kSoundEffectTrack)
        hr = addClipEnvelopes(t0, t1);
    mixer_->commit();
    return hr;
}

HRESULT Track::addClipFades(float t0, float t1)
{
    HRESULT hr = mixer_->beginDouble(hostfx::kVolume, 0.0);
    float previousStop = 0.0f;
    for (const SrcClip& clip : clips_) {
        double level = volume_ / clip.getRate();
        // A clip that starts before the previous one stops starts at that stop.
        float s = std::max(clip.getStart() - t0, previousStop);
        float e = clip.getStop() - t0;
        float span = e - s;
        float inEnd = s + fadeInLength(span);
        float outStart = e - fadeOutLength(span, clip.getRate());
        if (outStart < inEnd) {
            inEnd = static_cast<float>(s + 0.5 * span);
            outStart = inEnd;
        }
        if (s > previousStop)
            mixer_->addDouble(secondsToRefTime(s), 0.0, false);
        mixer_->addDouble(secondsToRefTime(inEnd), level, true);
        if (std::fabs(outStart - inEnd) > kSameKeyTolerance)
            mixer_->addDouble(secondsToRefTime(outStart), level, false);
        hr = mixer_->addDouble(secondsToRefTime(e), 0.0, true);
        previousStop = e;
    }
    if (!clips_.empty())
        hr = mixer_->addDouble(secondsToRefTime(static_cast<float>((t1 - t0) + kClosingDelay)), 0.0, false);
    return hr;
}

HRESULT Track::addClipEnvelopes(float t0, float t1)
{
    HRESULT hr = S_OK;
    bool started = false;
    float previousStop = 0.0f;
    for (const SrcClip& clip : clips_) {
        float s = clip.getStart() - t0;
        float e = clip.getStop() - t0;
        if (exceedsTolerance(s, previousStop))
            s = previousStop;
        float p1 = s + clip.getFadeInStart();
        float p2 = s + clip.getFadeInEnd();
        float p3 = s + clip.getFadeOutStart();
        float p4 = s + clip.getFadeOutEnd();
        if (e < s) {
            e = p1 = p2 = p3 = p4 = s;
        } else {
            p1 = std::clamp(p1, s, e);
            p2 = std::clamp(p2, p1, e);
            p4 = std::clamp(p4, p2, e);
            p3 = std::clamp(p3, p2, p4);
        }
        double level = clip.getLevel() * (volume_ / clip.getRate());
        bool gap = exceedsTolerance(previousStop, p1);
        bool fadeIn = exceedsTolerance(p1, p2);
        bool hold = exceedsTolerance(p2, p3);
        bool fadeOut = exceedsTolerance(p3, p4);
        bool audible = level > 0.0 && (fadeIn || hold || fadeOut);

        if (!started)
            hr |= mixer_->beginDouble(hostfx::kVolume, !gap && !fadeIn && audible ? level : 0.0);
        if (audible) {
            if (gap && fadeIn)
                hr |= mixer_->addDouble(secondsToRefTime(p1), 0.0, false);
            if (started || gap || fadeIn)
                hr |= mixer_->addDouble(secondsToRefTime(p2), level, fadeIn);
            if (hold && fadeOut)
                hr |= mixer_->addDouble(secondsToRefTime(p3), level, false);
            hr |= mixer_->addDouble(secondsToRefTime(p4), 0.0, fadeOut);
        }
        started = true;
        previousStop = e;
        if (FAILED(hr))
            break;
    }
    if (started)
        hr = mixer_->addDouble(secondsToRefTime(static_cast<float>((t1 - t0) + kClosingDelay)), 0.0, false);
    return hr;
}

} // namespace destl
