// The text of a title or credits sequence as one effect of the host's text
// component: its constant properties and the keyframe tables that animate its
// opacity ("TextFade"), character height ("CharHeight"), a typewriter reveal
// ("TextString") and an exchange of text and background colours.
//
// Times: T the sequence length, FI and FO the text's fade lengths, D the
// closing dissolve. The fade-in ends at E = min(FI, 0.4 T) and the fade-out
// starts at S = max(T - FO, 0.6 T); the reveal spreads the characters over
// W = T - FO - D and is left out when that time is not positive.
//
// The reveal's rows: character k of n appears at k W / (n + 1). The timeline
// keys each row at its time cut to 100 ns, and a frame shows the last row keyed
// at or before its own tick (its time cut the same way). Only the rows a frame
// shows are kept, so every frame shows what a row per character would show, a
// text longer than the reveal has frames gives at most a row per frame, and the
// work grows with the length of the text times the frames. A table that would
// still hold more than kMaxRevealUnits code units is refused.
#pragma once

#include "titles/textsettings.h"

#include <cstddef>

class MPEffectParam;

// The most UTF-16 code units the reveal's rows hold together (16 MiB of text).
constexpr size_t kMaxRevealUnits = size_t(1) << 23;

// The properties that do not change over the sequence ("BkgndMode" excepted).
void setTextProperties(const TextSettings& settings, MPEffectParam& effect);
// The animations the flags ask for, in the order fade, height, reveal, colours;
// with the colour exchange on a colour background also "BkgndMode" 2. The
// frames come at `frameRate` a second from the start. False when the reveal
// would exceed its bound: the effect is then incomplete.
bool addTextAnimations(const TextSettings& settings, double frameRate, MPEffectParam& effect);
