/*
 * Makes a new template object on each call: a DirectX fade transition, a basic-image effect with
 * its grayscale property set to 1, and a blur with its pixel radius set to the argument.
 */
#include "styles/effecttemplates.h"

#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/hostcomponents.h"

boost::shared_ptr<destl::EffectParam> makeFade()
{
    return boost::shared_ptr<destl::EffectParam>(new destl::TransParam(destl::TransParam::FADE));
}

boost::shared_ptr<MPEffectParam> makeGrayscale()
{
    boost::shared_ptr<MPEffectParam> effect(new MPEffectParam(CLSID_DxBasicImage));
    effect->setLong(narrowUnits(hostfx::kGrayscale), 1);
    return effect;
}

boost::shared_ptr<MPEffectParam> makeBlur(float pixelRadius)
{
    boost::shared_ptr<MPEffectParam> effect(new MPEffectParam(CLSID_DxBlur));
    effect->setFloat(narrowUnits(hostfx::kPixelRadius), pixelRadius);
    return effect;
}
