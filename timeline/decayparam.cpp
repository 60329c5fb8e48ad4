/*
 * Builds a decay effect's shape and keys its strength and level. Any value outside [0, 1] is
 * dropped without telling the caller.
 */
#include "timeline/decayparam.h"

namespace {

bool isLevel(float value)
{
    // Both bounds are inclusive. NaN fails both comparisons and is dropped.
    return value >= 0.0f && value <= 1.0f;
}

} // namespace

namespace destl {

DecayParam::DecayParam(float length, float peakFraction, bool scaleByStrength, bool envelopeFlag)
    : scaleByStrength_(scaleByStrength), length_(length), envelopeFlag_(envelopeFlag), peakFraction_(peakFraction)
{
}

DecayParam::~DecayParam() = default;

void DecayParam::setStrengthKey(float value, float time, bool interpolate)
{
    if (isLevel(value))
        addKeyframe(strengthKeys_, value, time, interpolate);
}

void DecayParam::addLevelKey(float value, float time, bool interpolate)
{
    if (isLevel(value))
        addKeyframe(levelKeys_, value, time, interpolate);
}

} // namespace destl
