// Effects for the timeline tests: the platform's blur with its one property,
// standing in for the effect kinds of the catalogue, and effect placement.
#pragma once

#include "timeline/description.h"

class BlurEffect final : public destl::EffectParam {
public:
    explicit BlurEffect(float radius) : radius(radius)
    {
        clsidText = u"{7312498D-E87A-11D1-81E0-0000F87557DB}";
        name = "BLUR";
    }

    std::unique_ptr<EffectParam> clone() const override { return std::unique_ptr<EffectParam>(new BlurEffect(*this)); }

    // A draft halves the radius.
    HRESULT applyProperties(IAMTimeline*, IAMTimelineObj* node, bool draft) override
    {
        destl::ParamProperties properties(node);
        properties.beginFloat(u"PixelRadius", draft ? radius / 2 : radius);
        properties.commit();
        return S_OK;
    }

private:
    float radius;
};

inline destl::VideoEffect effectOver(float start, float stop, const destl::EffectParam& param)
{
    destl::VideoEffect effect;
    effect.setStart(start);
    effect.setStop(stop);
    effect.setParam(param);
    return effect;
}
