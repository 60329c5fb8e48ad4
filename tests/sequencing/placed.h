// What a compositor placed, as three columns that a test compares at a glance,
// and a compose call that appends to them.
#pragma once

#include "sequencing/compositors.h"

struct Placed {
    EffectParamList effects;
    std::vector<FloatPair> ranges;
    std::vector<int> clips;
};

// Composes over the segments and their selections, after the effects already
// in `placed`, and gives back the whole list.
inline void composeInto(effects::Compositor& compositor, IKXAppInfo* appInfo, const std::vector<TimeSlot>& cuts,
                        const std::vector<TimeSlot>& selections, Placed& placed)
{
    WorkLists lists;
    lists.cutSegments = cuts;
    lists.sourceSelections = selections;
    for (size_t i = 0; i < placed.effects.size(); ++i)
        lists.placedEffects.push_back({placed.effects[i], placed.ranges[i], placed.clips[i]});
    compositor.compose(appInfo, lists);
    placed = {};
    for (const PlacedEffect& effect : lists.placedEffects) {
        placed.effects.push_back(effect.param);
        placed.ranges.push_back(effect.range);
        placed.clips.push_back(effect.clip);
    }
}
