#include "timeline/soundfx.h"

#include "platform/folderrule.h"

#include <cmath>
#include <utility>

SoundFX::SoundFX(std::u16string folder, float timeScale)
    : folder_(std::move(folder)), invTimeScale_(timeScale > 0.0f ? 1.0f / timeScale : 0.0f)
{
}

// A time scale of 0 (or below, or not a number) would turn every time into an
// infinity; one too small for its inverse to be finite as well.
bool SoundFX::hasTimeScale() const
{
    return invTimeScale_ > 0.0f && std::isfinite(invTimeScale_);
}

void SoundFX::addSounds(int n, const SoundEffectSpec* specs)
{
    if (!specs || !hasTimeScale())
        return;
    for (int i = 0; i < n; ++i) {
        const SoundEffectSpec& spec = specs[i];
        std::u16string file = spec.file ? spec.file : u"";
        if (!nameLeadsInsideFolder(folder_, file))
            continue;
        entries_.push_back(SoundEffect{std::move(file), spec.start * invTimeScale_, spec.fadeIn * invTimeScale_,
                                      spec.fadeOut * invTimeScale_, spec.stop * invTimeScale_, spec.mediaStart,
                                      spec.mediaStop, spec.pitch, spec.gain});
    }
}

void SoundFX::placeClips(std::vector<destl::SrcClip>& clips, float t0, float t1, float limit) const
{
    float span = t1 - t0;
    clips.reserve(clips.size() + entries_.size());
    for (const SoundEffect& entry : entries_) {
        destl::SrcClip clip;
        if (makeClip(entry, t0, span, limit, clip))
            clips.push_back(clip);
    }
}

bool SoundFX::makeClip(const SoundEffect& entry, float t0, float span, float limit, destl::SrcClip& clip) const
{
    float mediaSpan = entry.mediaStop - entry.mediaStart;
    float start = t0 + span * entry.start;
    float end = entry.stop >= entry.start ? t0 + span * entry.stop : start + mediaSpan;
    // The sound never runs past its media end.
    if (entry.mediaStop >= 0.0f && end - start > mediaSpan)
        end = start + mediaSpan;
    if (end > limit)
        end = limit;
    float duration = end - start;
    // The media span consumed at the pitched rate.
    float mediaEnd = entry.mediaStart + std::pow(2.0f, entry.pitch) * duration;
    float fadeIn = span * entry.fadeIn;
    float fadeOut = span * entry.fadeOut;
    // A sound ending at or before its start plays nothing, and a time that is not
    // a finite number cannot be written.
    if (!(duration > 0.0f) || !std::isfinite(start) || !std::isfinite(duration) || !std::isfinite(mediaEnd) ||
        !std::isfinite(fadeIn) || !std::isfinite(fadeOut))
        return false;
    // Fades that would overlap are shortened until they meet.
    if (fadeIn + fadeOut > duration) {
        float factor = duration / (fadeIn + fadeOut);
        fadeIn *= factor;
        fadeOut *= factor;
    }
    clip = destl::SrcClip((folder_ + entry.file).c_str(), entry.mediaStart, mediaEnd, start, end);
    clip.setKind(destl::kAudioClip);
    clip.setFadeInStart(0.0f);
    clip.setFadeInEnd(fadeIn);
    clip.setFadeOutStart(duration - fadeOut);
    clip.setFadeOutEnd(duration);
    clip.setLevel(entry.gain);
    return true;
}
