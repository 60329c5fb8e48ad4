/*
 * Places effect templates on a production's cut segments. The flat and global compositors lay
 * templates over single segments or over the whole span, while the decay and one-off compositors
 * place them on music peaks. pickMusicPeaks finds those peaks: it jitters the chosen music series,
 * keeps its local maxima within a window, trims them to the strongest few per minute of their span
 * and returns them in time order. Each compose only appends to the placed effects through
 * appendEffect, so what lands there depends on the templates added beforehand.
 */
#include "sequencing/compositors.h"

#include "platform/crand.h"
#include "timeline/decayparam.h"
#include "timeline/impulseparam.h"

#include <algorithm>
#include <cmath>

namespace {

// Flag bit that switches template choice from turn order to the C runtime generator.
constexpr int kRandomPick = 1;
// Series bits of the flags; the masked value is compared with kCutCandidates and kIntensity, both
// of which lie inside the mask.
constexpr int kSeriesMask = 0x1c;
constexpr int kCutCandidates = 4;
constexpr int kIntensity = 16;
// 0.001 / RAND_MAX: the jitter stays below 0.001.
constexpr double kJitterPerDraw = 3.051851e-8;
// Turns a span in seconds into minutes, so rate counts peaks per minute.
constexpr float kPerSecondOfMinute = 0.016666668f;
constexpr float kOneOffWindow = 0.2f;
constexpr float kOneOffLength = 0.2f;

// Every series covers the whole music, from 0 to its duration; any kind but the two named ones
// falls to the host's further events.
TimedDataRef musicEventSeries(MusicDataRef& music, int seriesKind)
{
    const float length = music.duration();
    if (seriesKind == kCutCandidates)
        return music.cutCandidates(0.0f, length);
    if (seriesKind == kIntensity)
        return music.intensity(0.0f, length);
    return music.eventSeries(0.0f, length);
}

// The samples of the application's series, each value with its jitter.
std::vector<effects::Peak> jitteredSamples(IKXAppInfo* appInfo, int seriesKind)
{
    MusicDataRef music;
    adoptFromMediaData(appInfo, &IKXMediaData::GetMusicDPHandle, music);
    // Without music data there are no samples, and pickMusicPeaks yields no peaks.
    if (!music.raw())
        return {};
    std::vector<effects::Peak> samples;
    for (const FloatPair& sample : musicEventSeries(music, seriesKind).samples())
        samples.push_back({sample.first, static_cast<float>(sample.second + crt::rand() * kJitterPerDraw)});
    return samples;
}

// A sample is a peak when no earlier sample within the window reaches its value
// and no later one exceeds it: of equal values the earlier wins.
bool isLocalMaximum(const std::vector<effects::Peak>& samples, size_t w, float window)
{
    const effects::Peak& candidate = samples[w];
    // Counts down with an unsigned index, stopping at index 0 or at the first sample outside the
    // window.
    for (size_t i = w; i-- > 0 && samples[i].time > candidate.time - window;)
        if (samples[i].strength >= candidate.strength)
            return false;
    for (size_t i = w + 1; i < samples.size() && samples[i].time < candidate.time + window; ++i)
        if (samples[i].strength > candidate.strength)
            return false;
    return true;
}

// rate peaks per minute of the peaks' span, at least one and at most all.
size_t keptPeakCount(const std::vector<effects::Peak>& peaks, float rate)
{
    // Example: peaks from 10 s to 130 s at rate 45 give 120 * 45 / 60 = 90 wanted; with only 60
    // peaks, all 60 are kept.
    const float wanted = (peaks.back().time - peaks.front().time) * rate * kPerSecondOfMinute;
    // The negated test also sends NaN to 1.
    if (!(wanted >= 1.0f))
        return 1;
    if (wanted >= static_cast<float>(peaks.size()))
        return peaks.size();
    return static_cast<size_t>(wanted);
}

// The template of a peak: at random when the flags say so, else by the peak's turn.
size_t templateIndex(int flags, size_t turn, size_t templateCount)
{
    // Without random picks, turn 5 with 3 templates gives template 2.
    const size_t pick = (flags & kRandomPick) ? static_cast<size_t>(crt::rand()) : turn;
    return pick % templateCount;
}

} // namespace

namespace effects {

Compositor::Compositor() = default;

Compositor::~Compositor() = default;

void Compositor::addTemplate(boost::shared_ptr<destl::EffectParam> effect)
{
    templates.push_back(std::move(effect));
}

void Compositor::clearTemplates()
{
    templates.clear();
}

void Compositor::appendEffect(WorkLists& lists, boost::shared_ptr<destl::EffectParam> effect, float start, float end,
                              int clip)
{
    lists.placedEffects.push_back({std::move(effect), FloatPair(start, end), clip});
}

// ---------------------------------------------------------------------------

void FlatComp::compose(IKXAppInfo*, WorkLists& lists)
{
    const std::vector<TimeSlot>& cutSegments = lists.cutSegments;
    if (templates.empty())
        return;
    for (size_t d = 0; d < cutSegments.size(); ++d) {
        // Templates cycle: with 3 templates, segment 4 takes template 1, and the segment number
        // becomes the clip index.
        const boost::shared_ptr<destl::EffectParam>& effect = templates[d % templates.size()];
        if (effect)
            appendEffect(lists, effect, cutSegments[d].start, cutSegments[d].end, static_cast<int>(d));
    }
}

// ---------------------------------------------------------------------------

void GlobalComp::compose(IKXAppInfo*, WorkLists& lists)
{
    const std::vector<TimeSlot>& cutSegments = lists.cutSegments;
    if (cutSegments.empty())
        return;
    for (const boost::shared_ptr<destl::EffectParam>& effect : templates)
        if (effect)
            appendEffect(lists, effect, cutSegments.front().start, cutSegments.back().end,
                         PlacedEffect::kWholeProduction);
}

// ---------------------------------------------------------------------------

DecayComp::DecayComp() = default;

void DecayComp::compose(IKXAppInfo* appInfo, WorkLists& lists)
{
    const std::vector<TimeSlot>& cutSegments = lists.cutSegments;
    if (templates.empty() || cutSegments.empty())
        return;
    std::vector<Peak> peaks;
    // Only the series bits of the flags reach pickMusicPeaks, and the double rate is narrowed to
    // float.
    pickMusicPeaks(appInfo, flags & kSeriesMask, static_cast<float>(rate), window, peaks);
    for (size_t i = 0; i < peaks.size(); ++i) {
        const boost::shared_ptr<destl::EffectParam>& model = templates[templateIndex(flags, i, templates.size())];
        if (!model)
            continue;
        // Cloned so that the keys set for this peak leave the shared template untouched.
        boost::shared_ptr<destl::EffectParam> effect(model->clone());
        auto* decay = dynamic_cast<destl::DecayParam*>(effect.get());
        const float length = decay ? decay->length() : defaultLength;
        const float fraction = std::clamp(decay ? decay->peakFraction() : defaultPeakFraction, 0.0f, 1.0f);
        // Example: length 2 s and fraction 0.25 give a rise of 0.5 s, so a peak at 10 s starts the
        // effect at 9.5 s, keyed to full level at 0.5 s and back to 0 at 2 s.
        const float rise = fraction * length;
        // Never starts before the first cut segment.
        const float start = std::max(peaks[i].time - rise, cutSegments.front().start);
        if (decay) {
            decay->setStrengthKey(peaks[i].strength, 0.0f, false);
            const float level = decay->scaleByStrength() ? peaks[i].strength : 1.0f;
            // With no rise, the peak level is the first key, so no zero key shares its time.
            if (rise != 0.0f)
                decay->addLevelKey(0.0f, 0.0f, false);
            decay->addLevelKey(level, rise, decay->envelopeFlag());
            decay->addLevelKey(0.0f, length, decay->envelopeFlag());
        }
        appendEffect(lists, effect, start, start + length, PlacedEffect::kWholeProduction);
    }
}

// ---------------------------------------------------------------------------

OneOffComp::OneOffComp() = default;

void OneOffComp::compose(IKXAppInfo* appInfo, WorkLists& lists)
{
    const EffectParamList models = templates;
    if (models.empty() || lists.cutSegments.empty())
        return;
    std::vector<Peak> peaks;
    // Uses the fixed 0.2 s window rather than a member.
    pickMusicPeaks(appInfo, flags & kSeriesMask, static_cast<float>(rate), kOneOffWindow, peaks);
    for (size_t i = 0; i < peaks.size(); ++i) {
        // Without random picks the first peak takes the second template.
        const boost::shared_ptr<destl::EffectParam>& effect = models[templateIndex(flags, i + 1, models.size())];
        if (!effect)
            continue;
        const auto* impulse = dynamic_cast<const destl::ImpulseParam*>(effect.get());
        const float length = impulse ? impulse->getLength() : kOneOffLength;
        // The template itself is placed on every peak, lasting the impulse's length or 0.2 s.
        appendEffect(lists, effect, peaks[i].time, peaks[i].time + length, PlacedEffect::kWholeProduction);
    }
}

// ---------------------------------------------------------------------------

void pickMusicPeaks(IKXAppInfo* appInfo, int seriesKind, float rate, float window, std::vector<Peak>& peaks)
{
    peaks.clear();
    const std::vector<Peak> samples = jitteredSamples(appInfo, seriesKind);
    for (size_t w = 0; w < samples.size(); ++w)
        if (isLocalMaximum(samples, w, window))
            peaks.push_back(samples[w]);
    // keptPeakCount reads front and back, so it needs at least one peak.
    if (peaks.empty())
        return;
    // Counted before the strength sort, while front and back are still the earliest and latest
    // peaks.
    const size_t kept = keptPeakCount(peaks, rate);
    // Stable, so of equal strengths the earlier peak survives the resize; the second sort restores
    // time order.
    std::stable_sort(peaks.begin(), peaks.end(), PeakByStrength());
    peaks.resize(kept);
    std::stable_sort(peaks.begin(), peaks.end(), PeakByTime());
}

} // namespace effects
