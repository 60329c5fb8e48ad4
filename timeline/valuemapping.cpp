/*
 * Implements the per-property linear map. set replaces all five fields, scaleToFrame multiplies
 * the output range in place, and map converts a value. Scaling compounds, so call scaleToFrame
 * once after each set.
 */
#include "timeline/valuemapping.h"

ValueMapping::ValueMapping(int kind) : kind(kind), inLow(0), inHigh(1), outLow(0), outHigh(1) {}

void ValueMapping::set(int newKind, double newInLow, double newInHigh, double newOutLow, double newOutHigh)
{
    kind = newKind;
    inLow = newInLow;
    inHigh = newInHigh;
    outLow = newOutLow;
    outHigh = newOutHigh;
}

void ValueMapping::scaleToFrame(int width, int height, double size)
{
    // With FrameWidth and width 1920, the output range 0 to 1 becomes 0 to 1920, so map(0.25)
    // gives 480. The None and Linear kinds use factor 1.
    double factor = kind == FrameWidth ? width : kind == FrameHeight ? height : kind == FrameSize ? size : 1.0;
    outLow *= factor;
    outHigh *= factor;
}

double ValueMapping::map(double value) const
{
    if (kind == None)
        return value;
    // Every builder gives the input range 0 to 1; an empty range maps to its output start.
    if (inHigh == inLow)
        return outLow;
    return outLow + (value - inLow) / (inHigh - inLow) * (outHigh - outLow);
}

bool ValueMapping::isInteger() const
{
    // Only the three frame kinds yield pixel counts.
    return kind != None && kind != Linear;
}
