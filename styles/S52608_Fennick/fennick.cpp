/*
 * Builds a grayscale style whose transitions are a plain fade and two colour-mix fades, one
 * through black and one through white. It also defines makeColorMixFade, which makes each of those
 * fades as a timed-transition colour-mix effect. That effect is driven by two keyframe tables: one
 * for the amount of colour and one for which input shows.
 */
#include "styles/S52608_Fennick/fennick.h"

#include "platform/widestring.h"
#include "styles/S52608_Fennick/fennicktexts.h"
#include "styles/effecttemplates.h"
#include "timeline/clsids.h"
#include "timeline/hostcomponents.h"
#include "timeline/keyframetable.h"
#include "timeline/mpeffectparam.h"

StyleParameters Fennick::parameters()
{
    return {1.0f,
            1.0f,
            StyleParameters::kNoSwitches,
            {makeFade(), makeColorMixFade(0x000000), makeColorMixFade(0xFFFFFF)},
            {makeGrayscale()}};
}

Fennick::Fennick() : FullreelStylesBase(parameters())
{
    localizedNames.setRows(FennickTexts::names);
    localizedDescriptions.setRows(FennickTexts::descriptions);
}

boost::shared_ptr<destl::EffectParam> makeColorMixFade(int colour)
{
    boost::shared_ptr<MPEffectParam> fade(new MPEffectParam(CLSID_ColorMixEffect, MPEffectParam::TimedTransition));
    fade->setLong(narrowUnits(hostfx::kColor), colour);

    // The colour amount starts at exactly 0 with a jump row. It then interpolates up to 1 at the
    // midpoint and back down to 0 at the end.
    KeyframeTable colourMix({{narrowUnits(hostfx::kVideoColorMix).c_str(), 'f'}});
    colourMix.addJumpRow(0.0f, {0.0});
    colourMix.addInterpolatedRow(0.5f, {1.0});
    colourMix.addInterpolatedRow(1.0f, {0.0});
    fade->addKeyframeTable(colourMix);

    // Two jump rows switch the input at the midpoint with no blend, at the moment the colour
    // amount peaks at 1.
    KeyframeTable inputMix({{narrowUnits(hostfx::kInputMix).c_str(), 'f'}});
    inputMix.addJumpRow(0.0f, {0.0});
    inputMix.addJumpRow(0.5f, {1.0});
    fade->addKeyframeTable(inputMix);

    return fade;
}
