// What a rendered title or credits timeline holds, as a person reads one: the
// background (a plain colour, a picture, a video, an animation or an effect
// stack), the text effect with its text, font, colour and animation tables,
// the foreground animation and the effects over the text, and the audio clip.
// Read through the timeline's interfaces only; the effects are told apart by
// their place on the track (those before the text are the background's).
#pragma once

#include "platform/des.h"

#include <string>
#include <vector>

// One key of an animated property of the text effect.
struct TitleKey {
    double time = 0;
    std::string value;
    bool interpolated = false;
};

struct TitleTable {
    // "TextFade", "CharHeight", "TextString", "TextColorR", ...
    std::string name;
    std::vector<TitleKey> keys;
};

struct TitleOutline {
    double length = 0;
    // "colour", "picture", "video", "animation", "effect stack"; empty for none.
    std::string backgroundKind;
    // The picture, video or animation file, or the effects' names.
    std::string backgroundSource;
    // 0xAARRGGBB of the colour clip.
    uint32_t backgroundColour = 0;
    bool hasColourClip = false;
    // The text effect: its text as written ("{...}"), font, colour.
    bool hasText = false;
    std::string text;
    std::string font;
    uint32_t textColour = 0;
    std::vector<TitleTable> tables;
    // The animation played over the text; empty for none.
    std::string foreground;
    // The other effects after the text, by name.
    std::vector<std::string> effects;
    std::string audioClip;
    double audioStart = 0;
    double audioStop = 0;
};

// The first failing read of the timeline gives its HRESULT.
HRESULT outlineTitle(IAMTimeline* timeline, TitleOutline& outline);
