// One complete set of title or credits settings, with the names of its bits and
// kinds, and the lengths a sequence can have. Copies are deep: every text of a
// record is its own.
#pragma once

#include "hostapi/textinterfaces.h"
#include "platform/bstr.h"
#include "platform/des.h"

#include <string>

// Bits of TextSettings::animFlags.
enum TextAnimFlags : uint32_t {
    kTextFadeIn = 0x1,
    kTextFadeOut = 0x2,
    kTextZoomIn = 0x4,
    kTextZoomOut = 0x8,
    kTextTypewriter = 0x10,
    kTextColorReverse = 0x20,
};

enum TextShadowType : int32_t {
    kNoShadow = 0,
    kHardShadow = 1,
    kSoftShadow = 2,
    kInnerShadow = 3,
};

enum TextBackgroundType : int32_t {
    kColorBackground = 100,
    kImageBackground = 200,
    kVideoBackground = 300,
    kAnimationBackground = 400,
    kEffectStackBackground = 500,
};

// Whether a sequence can last this many seconds: at least one tick of the
// timeline and no longer than a timeline holds (so neither NaN nor infinite).
inline bool isUsableLength(double seconds)
{
    return seconds >= 1.0 / kTicksPerSecond && seconds <= kMaxTimelineSeconds;
}

struct TextSettings {
    CComBSTR text;
    // A LOGFONT in its text form (parseLogFont).
    CComBSTR font;
    // 0x00RRGGBB.
    ULONG textColor = 0xFFFFFF;
    uint32_t animFlags = 0;
    // The text box, as fractions of the frame.
    float x0 = 0.1f;
    float x1 = 0.9f;
    float y0 = 0.1f;
    float y1 = 0.9f;
    // 0 left or top, 1 centre, 2 right or bottom.
    int hAlign = 1;
    int vAlign = 1;
    TextShadowType shadowType = kNoShadow;
    // Fractions of the frame's width (dx, size) and height (dy).
    float shadowDx = 0.0f;
    float shadowDy = 0.0f;
    float shadowSize = 0.0f;
    TextBackgroundType backgroundType = kColorBackground;
    // 0xAARRGGBB.
    ULONG backgroundColor = 0xFF000000;
    CComBSTR imageFile;
    CComBSTR videoFile;
    CComBSTR teskBackgroundFile;
    CComBSTR teskForegroundFile;
    _KX_TEXT_DURATION durations{};
    float fadeInInitial = 0.0f;
    float fadeInFinal = 1.0f;
    float fadeOutInitial = 1.0f;
    float fadeOutFinal = 0.0f;
    // Relative to the style folder.
    std::u16string audioClip;
    // Linear.
    float audioGain = 1.0f;
    // Seconds.
    float audioFadeIn = 0.0f;
    float audioFadeOut = 0.0f;
};
