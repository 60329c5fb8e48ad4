/*
 * Defines the style's parameter set and the two local helpers it needs. The transition list holds
 * one fade. The effect list holds three host multi-effects in this order: cinema, grain at depth
 * 0.5, and a tinted monochrome. Each helper makes its multi-effect, sets one property keyed by the
 * host's property name through narrowUnits, and returns the new object. The constructor passes the
 * set to the base class and loads the localized names and descriptions.
 */
#include "styles/S52605_Harlowe/harlowe.h"

#include "platform/widestring.h"
#include "styles/S52605_Harlowe/harlowetexts.h"
#include "styles/effecttemplates.h"
#include "timeline/hostcomponents.h"

namespace {

// A new grain effect is made on each call, so every style gets its own copy with its own depth.
boost::shared_ptr<destl::EffectParam> grainy(float depth)
{
    boost::shared_ptr<MPEffectParam> effect = makeMultiEffect(hostfx::kGrainyEffect);
    effect->setFloat(narrowUnits(hostfx::kGrainDepth), depth);
    return effect;
}

// The monochrome effect tinted with the colour (0xAARRGGBB).
boost::shared_ptr<destl::EffectParam> monochrome(LONG colour)
{
    boost::shared_ptr<MPEffectParam> effect = makeMultiEffect(hostfx::kMChromeEffect);
    effect->setLong(narrowUnits(hostfx::kFlashColor), colour);
    return effect;
}

} // namespace

StyleParameters Harlowe::parameters()
{
    // Cinema, Grainy, then MChrome.
    return {1.0f,
            1.0f,
            StyleParameters::kNoSwitches,
            {makeFade()},
            {makeMultiEffect(hostfx::kCinemaEffect), grainy(0.5f), monochrome(0x00FFFF80)}};
}

Harlowe::Harlowe() : FullreelStylesBase(parameters())
{
    localizedNames.setRows(HarloweTexts::names);
    localizedDescriptions.setRows(HarloweTexts::descriptions);
}
