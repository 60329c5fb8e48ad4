#include "titles/texteffect.h"

#include "effectspecs/xmleffectspecs.h"
#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/description.h"
#include "timeline/hostcomponents.h"
#include "timeline/mpeffectparam.h"
#include "timeline/paramproperties.h"
#include "titles/textbase.h"
#include "titles/textstrings.h"

#include <algorithm>
#include <cmath>

namespace {

// Single-precision constants, widened where they meet double.
constexpr float kFadeInShare = 0.4f;
constexpr float kFadeOutShare = 0.6f;
constexpr float kShortestFade = 0.001f;
// The text component draws its background itself and exchanges the colours.
constexpr LONG kReversedBackgroundMode = 2;

struct FadeWindow {
    double end;   // E
    double start; // S
};

FadeWindow fadeWindow(const _KX_TEXT_DURATION& d)
{
    const double length = d.ctIntroDuration;
    return {std::min<double>(d.ctLogoFadeIn, double(kFadeInShare) * length),
            std::max<double>(length - d.ctLogoFadeOut, double(kFadeOutShare) * length)};
}

std::u16string escaped(std::u16string text)
{
    escapeText(text);
    return text;
}

void addFadeTable(const TextSettings& s, FadeWindow& window, MPEffectParam& effect)
{
    const double length = s.durations.ctIntroDuration;
    float first = (s.animFlags & kTextFadeIn) ? s.fadeInInitial : s.fadeInFinal;
    float last = (s.animFlags & kTextFadeOut) ? s.fadeOutFinal : s.fadeOutInitial;
    if (window.end < kShortestFade) {
        window.end = 0.0;
        first = s.fadeInFinal;
    }
    if (window.start + kShortestFade > length) {
        window.start = length;
        last = s.fadeOutInitial;
    }
    KeyframeTable fade({{"TextFade", 'f'}});
    fade.setTimesInSeconds(true);
    fade.addJumpRow(0.0f, {double(first)});
    if (window.end > 0.0)
        fade.addInterpolatedRow(static_cast<float>(window.end), {double(s.fadeInFinal)});
    if (window.start < length)
        fade.addInterpolatedRow(static_cast<float>(window.start), {double(s.fadeOutInitial)});
    fade.addInterpolatedRow(static_cast<float>(length), {double(last)});
    effect.addKeyframeTable(fade);
}

// From the height -1 up to the font's by the fade-in's end, and back after the
// fade-out's start.
void addHeightTable(const TextSettings& s, const FadeWindow& window, MPEffectParam& effect)
{
    LOGFONTA font{};
    parseLogFont(font, s.font.str());
    const double height = static_cast<float>(font.lfHeight);
    KeyframeTable heights({{"CharHeight", 'f'}});
    heights.setTimesInSeconds(true);
    heights.addJumpRow(0.0f, {(s.animFlags & kTextZoomIn) ? -1.0 : height});
    heights.addInterpolatedRow(static_cast<float>(window.end), {height});
    heights.addInterpolatedRow(static_cast<float>(window.start), {height});
    heights.addInterpolatedRow(s.durations.ctIntroDuration, {(s.animFlags & kTextZoomOut) ? -1.0 : height});
    effect.addKeyframeTable(heights);
}

// When the k-th of n characters appears in a reveal of W seconds: k W / (n + 1).
float characterTime(size_t k, size_t characters, float revealTime)
{
    return static_cast<float>(k) * revealTime / static_cast<float>(characters + 1);
}

// The tick the timeline keys that row on: its time cut to 100 ns like every key.
REFERENCE_TIME characterTick(size_t k, size_t characters, float revealTime)
{
    return secondsToRefTime(characterTime(k, characters, revealTime));
}

// The tick of a frame: its time cut to 100 ns as the timeline cuts every time.
REFERENCE_TIME frameTick(double frame, double frameRate)
{
    return ticksToRefTime(frame * static_cast<double>(kTicksPerSecond) / frameRate);
}

// The first frame whose tick is at or after `tick`. The estimate in double can
// be a frame off where a frame's time falls on a tick; the ticks themselves
// decide.
double firstFrameFrom(REFERENCE_TIME tick, double frameRate)
{
    const double frame = std::ceil(static_cast<double>(tick) * frameRate / static_cast<double>(kTicksPerSecond));
    if (frame > 0.0 && frameTick(frame - 1.0, frameRate) >= tick)
        return frame - 1.0;
    if (frameTick(frame, frameRate) < tick)
        return frame + 1.0;
    return frame;
}

// Whether a frame's tick falls at or after `from` and before `to`: that frame
// shows the row keyed at `from`.
bool aFrameFallsIn(REFERENCE_TIME from, REFERENCE_TIME to, double frameRate)
{
    return frameTick(firstFrameFrom(from, frameRate), frameRate) < to;
}

// The counts of characters that get a row: none at the start, then each count
// that a frame shows, the whole text last of all.
std::vector<size_t> countsShown(size_t characters, float revealTime, double frameRate)
{
    std::vector<size_t> shown{0};
    if (characters == 0)
        return shown;
    REFERENCE_TIME at = characterTick(1, characters, revealTime);
    for (size_t k = 1; k < characters; ++k) {
        const REFERENCE_TIME next = characterTick(k + 1, characters, revealTime);
        if (aFrameFallsIn(at, next, frameRate))
            shown.push_back(k);
        at = next;
    }
    shown.push_back(characters);
    return shown;
}

// One more character every W / (n + 1) seconds; a surrogate pair is one
// character. Only the rows a frame shows are kept, and they are measured before
// any is made (texteffect.h).
bool addRevealTable(const TextSettings& s, double frameRate, MPEffectParam& effect)
{
    const _KX_TEXT_DURATION& d = s.durations;
    const float revealTime = d.ctIntroDuration - d.ctLogoFadeOut - d.ctIntroDissolveDuration;
    if (!(revealTime > 0.0f))
        return true;
    const std::u16string text = s.text.str();
    const std::vector<size_t> prefixes = characterPrefixLengths(text);
    const std::vector<size_t> shown = countsShown(prefixes.size(), revealTime, frameRate);
    const std::u16string all = escaped(text);
    const std::vector<size_t> ends = escapedEnds(text);
    auto shownEnd = [&](size_t k) { return k == 0 ? 0 : ends[prefixes[k - 1]]; };
    const size_t braces = all.size() - ends.back();
    size_t units = 0;
    for (size_t k : shown)
        if ((units += braces + shownEnd(k)) > kMaxRevealUnits)
            return false;
    KeyframeTable reveal({{"TextString", 'S'}});
    reveal.setTimesInSeconds(true);
    for (size_t k : shown)
        reveal.addJumpRow(characterTime(k, prefixes.size(), revealTime), {escapedPrefix(all, shownEnd(k)).c_str()});
    effect.addKeyframeTable(reveal);
    return true;
}

void addColourTable(const TextSettings& s, const FadeWindow& window, MPEffectParam& effect)
{
    auto channel = [](ULONG colour, int shift) { return static_cast<int32_t>((colour >> shift) & 0xFF); };
    const int32_t tr = channel(s.textColor, 16), tg = channel(s.textColor, 8), tb = channel(s.textColor, 0);
    const int32_t br = channel(s.backgroundColor, 16), bg = channel(s.backgroundColor, 8),
                  bb = channel(s.backgroundColor, 0);
    if (s.backgroundType == kColorBackground)
        effect.setLong("BkgndMode", kReversedBackgroundMode);
    KeyframeTable colours('l', {"TextColorR", "TextColorG", "TextColorB", "BkgndColorR", "BkgndColorG", "BkgndColorB"});
    colours.setTimesInSeconds(true);
    colours.addJumpRow(0.0f, {tr, tg, tb, br, bg, bb});
    colours.addInterpolatedRow(static_cast<float>(window.end), {tr, tg, tb, br, bg, bb});
    colours.addInterpolatedRow(static_cast<float>(window.start), {br, bg, bb, tr, tg, tb});
    effect.addKeyframeTable(colours);
}

} // namespace

void setTextProperties(const TextSettings& s, MPEffectParam& effect)
{
    if (clsidHasProperty(CLSID_TextEffect, CComBSTR(hostfx::kAutoResize)))
        effect.setLong(narrowUnits(hostfx::kAutoResize), 0);
    effect.setLong(narrowUnits(hostfx::kNormalised), 1);
    effect.setString(narrowUnits(hostfx::kFontSetting), s.font.str());
    effect.setLong("TextColor", static_cast<LONG>(s.textColor));
    effect.setString(narrowUnits(hostfx::kTextString), escaped(s.text.str()));
    effect.setFloat("LayoutX0", s.x0);
    effect.setFloat("LayoutX1", s.x1);
    effect.setFloat("LayoutY0", s.y0);
    effect.setFloat("LayoutY1", s.y1);
    effect.setLong("HorizAlign", s.hAlign);
    effect.setLong("VertAlign", s.vAlign);
    effect.setLong("ShadowType", s.shadowType);
    effect.setFloat("HorizShadow", s.shadowDx);
    effect.setFloat("VertShadow", s.shadowDy);
    effect.setFloat("ShadowSize", s.shadowSize);
}

bool addTextAnimations(const TextSettings& s, double frameRate, MPEffectParam& effect)
{
    FadeWindow window = fadeWindow(s.durations);
    if (s.animFlags & (kTextFadeIn | kTextFadeOut))
        addFadeTable(s, window, effect);
    if (s.animFlags & (kTextZoomIn | kTextZoomOut))
        addHeightTable(s, window, effect);
    if ((s.animFlags & kTextTypewriter) && !addRevealTable(s, frameRate, effect))
        return false;
    if (s.animFlags & kTextColorReverse)
        addColourTable(s, window, effect);
    return true;
}

// The description's "param" elements come last and may change anything above.
bool TextBase::addTextEffect(const TextSettings& settings, destl::Track& track)
{
    MPEffectParam text(CLSID_TextEffect, MPEffectParam::TimedEffect);
    setTextProperties(settings, text);
    if (!addTextAnimations(settings, frameRate(), text))
        return false;
    if (textNode.valid()) {
        effectSpecs->readParams(textNode, text);
        textNode = XmlNode();
    }
    addOverSequence(text, settings.durations.ctIntroDuration, track);
    return true;
}

// A host that gave no format shows the sequence at the rate it is written.
double TextBase::frameRate() const
{
    const double host = videoFormat.frameRate;
    return std::isfinite(host) && host > 0.0 ? host : destl::VideoGroup::kDefaultFrameRate;
}
