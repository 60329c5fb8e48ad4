// The construction's work lists: what the sequence stage builds, the
// compositors place effects on and the timeline builder turns into the
// production description. Segment i of the production shows selection i;
// joint i lies between segments i and i + 1.
#pragma once

#include "hostapi/hostinterfaces.h"
#include "timeline/timeslot.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace destl {
class EffectParam;
}

using EffectParamList = std::vector<boost::shared_ptr<destl::EffectParam>>;

// An effect placed on the production, over `range` in production seconds.
struct PlacedEffect {
    // The clip of an effect that lies over the whole production rather than
    // on one segment.
    static constexpr int kWholeProduction = -1;

    boost::shared_ptr<destl::EffectParam> param;
    FloatPair range;
    // The segment whose clip carries the effect, or kWholeProduction.
    int clip = kWholeProduction;
};

struct WorkLists {
    std::vector<TimeSlot> cutSegments;
    // Where in its medium each segment's footage comes from.
    std::vector<TimeSlot> sourceSelections;
    // One per joint; an empty one is a hard cut.
    EffectParamList jointTransitions;
    std::vector<PlacedEffect> placedEffects;
};
