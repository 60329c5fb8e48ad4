// Effects as the effect-spec tests compare them: as a line of text, and as the
// timeline writer puts them onto a timeline.
#pragma once

#include "platform/widestring.h"
#include "tests/platform/timelinetesting.h"
#include "tests/timeline/destree.h"
#include "timeline/clsids.h"
#include "timeline/mpeffectparam.h"

#include <sstream>
#include <string>

// "{CLSID} effect|transition [progress] [duration] [range a-b] Name=value ...
// [tables=n] [children=n] [sounds]": longs as l, floats as f, doubles as d and
// texts quoted.
inline std::string effectText(const MPEffectParam& effect)
{
    std::ostringstream text;
    text << clsidToText(effect.getClassId()) << (effect.isTransition() ? " transition" : " effect")
         << (effect.writesProgress() ? " progress" : "") << (effect.writesDuration() ? " duration" : "");
    if (effect.getRangeStart() != 0.0 || effect.getRangeEnd() != 1.0)
        text << " range " << effect.getRangeStart() << "-" << effect.getRangeEnd();
    for (const auto& [name, value] : effect.getLongParams())
        text << " " << name << "=l" << value;
    for (const auto& [name, value] : effect.getFloatParams())
        text << " " << name << "=f" << value;
    for (const auto& [name, value] : effect.getDoubleParams())
        text << " " << name << "=d" << value;
    for (const auto& [name, value] : effect.getStringParams())
        text << " " << name << "=\"" << wideToUtf8(value.str()) << "\"";
    if (!effect.getKeyframeTables().empty())
        text << " tables=" << effect.getKeyframeTables().size();
    if (!effect.getChildren().empty())
        text << " children=" << effect.getChildren().size();
    if (effect.getSoundFX())
        text << " sounds";
    return text.str();
}

// A PAL timeline (720 x 576) with a composition holding one track with a clip
// of 30 s; an effect is written on a node from 10 s to 20 s on the track (an
// effect node, or a transition node for a transition).
class EffectTimeline {
public:
    EffectTimeline()
    {
        timeline = newTimeline();
        CComPtr<IAMTimelineObj> group = addGroup(timeline);
        setPalVideo(group);
        CComPtr<IAMTimelineObj> composite = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_COMPOSITE);
        track = addLayer(timeline, composite, TIMELINE_MAJOR_TYPE_TRACK);
        addSource(timeline, track, 0, 30 * kSecond);
    }

    // The composition's outline after writing the effect in a full-quality
    // build.
    std::string write(MPEffectParam& effect)
    {
        CComPtr<IAMTimelineObj> node = effect.isTransition()
                                           ? addTransition(timeline, track, 10 * kSecond, 20 * kSecond)
                                           : addEffect(timeline, track, 10 * kSecond, 20 * kSecond);
        EXPECT_EQ(S_OK, effect.applyToTimeline(timeline, track, node, RenderSettings{false, -1}));
        return subtree(outline(timeline), "composite");
    }

    CComPtr<IAMTimeline> timeline;
    CComPtr<IAMTimelineObj> track;
};
