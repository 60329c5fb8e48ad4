#include "styles/effecttemplates.h"

#include "timeline/clsids.h"

boost::shared_ptr<destl::EffectParam> makeFade()
{
    return boost::shared_ptr<destl::EffectParam>(new destl::TransParam(destl::TransParam::FADE));
}

boost::shared_ptr<MPEffectParam> makeMultiEffect(LONG effectType)
{
    boost::shared_ptr<MPEffectParam> effect(new MPEffectParam(CLSID_MultiEffect));
    effect->setLong("EffectType", effectType);
    return effect;
}

boost::shared_ptr<MPEffectParam> makeGrayscale()
{
    boost::shared_ptr<MPEffectParam> effect(new MPEffectParam(CLSID_DxBasicImage));
    effect->setLong("Grayscale", 1);
    return effect;
}
