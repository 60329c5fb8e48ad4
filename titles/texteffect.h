// The text of a title or credits sequence as one effect of the host's text
// component: its constant properties and the keyframe tables that animate its
// opacity ("TextFade"), character height ("CharHeight"), a typewriter reveal
// ("TextString") and an exchange of text and background colours.
//
// Times: T the sequence length, FI and FO the text's fade lengths, D the
// closing dissolve. The fade-in ends at E = min(FI, 0.4 T) and the fade-out
// starts at S = max(T - FO, 0.6 T); the reveal spreads the characters over
// T - FO - D and is left out when that time is not positive.
#pragma once

#include "titles/textsettings.h"

class MPEffectParam;

// The properties that do not change over the sequence ("BkgndMode" excepted).
void setTextProperties(const TextSettings& settings, MPEffectParam& effect);
// The animations the flags ask for, in the order fade, height, reveal, colours;
// with the colour exchange on a colour background also "BkgndMode" 2.
void addTextAnimations(const TextSettings& settings, MPEffectParam& effect);
