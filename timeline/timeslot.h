// One stretch of the production or of a source, as the builders, the virtual
// video source, the compositors and the selectors hand it to one another.
#pragma once

struct TimeSlot {
    float start;
    float end;
    bool isPicture;
    int sourceIndex;
    // The host's identifier of the source.
    int sourceId;
    // The slot's index in its list; pieces split off a slot keep it, so a
    // selector can count how many pieces refer back to each slot.
    int position;

    // The second argument is a length, not an end.
    TimeSlot(float start, float length, int sourceIndex);

    // May be zero or negative when a caller moved the end.
    double duration() const;
};
