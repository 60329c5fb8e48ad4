/*
 * A slot spans start to start plus length, with no source id or position (-1).
 */
#include "timeline/timeslot.h"

TimeSlot::TimeSlot(float start, float length, int sourceIndex)
    : start(start), end(start + length), isPicture(false), sourceIndex(sourceIndex), sourceId(-1), position(-1)
{
}

double TimeSlot::duration() const
{
    float d = end - start;
    return d;
}
