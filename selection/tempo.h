// The tempo the selectors count beats with.
#pragma once

#include <cmath>

namespace constr {

// A host tempo of 0 or less, or one that is not a finite number, says nothing
// about the beat; the selectors then count this many beats per minute rather
// than divide by it.
constexpr float kDefaultTempo = 120.0f;

inline float usableTempo(float beatsPerMinute)
{
    return std::isfinite(beatsPerMinute) && beatsPerMinute > 0.0f ? beatsPerMinute : kDefaultTempo;
}

} // namespace constr
