#include "styles/S52608_Fennick/fennick.h"

#include "styles/effecttemplates.h"
#include "styles/S52608_Fennick/fennicktexts.h"
#include "timeline/clsids.h"
#include "timeline/keyframetable.h"
#include "timeline/mpeffectparam.h"

Fennick::Fennick()
{
    localizedNames.setRows(FennickTexts::names);
    localizedDescriptions.setRows(FennickTexts::descriptions);

    timeScale = 1.0f;
    transitionLength = 1.0f;
    speedRamp = false;
    keepClipSpeed = false;
    noEdits = false;

    transitions.push_back(makeFade());
    transitions.push_back(makeColorMixFade(0x000000));
    transitions.push_back(makeColorMixFade(0xFFFFFF));

    globalEffects.push_back(makeGrayscale());
}

boost::shared_ptr<destl::EffectParam> makeColorMixFade(int colour)
{
    boost::shared_ptr<MPEffectParam> fade(new MPEffectParam(CLSID_ColorMixEffect, MPEffectParam::TimedTransition));
    fade->setLong("Color", colour);

    KeyframeTable colourMix({{"VideoColorMix", 'f'}});
    colourMix.addJumpRow(0.0f, {0.0});
    colourMix.addInterpolatedRow(0.5f, {1.0});
    colourMix.addInterpolatedRow(1.0f, {0.0});
    fade->addKeyframeTable(colourMix);

    KeyframeTable inputMix({{"InputMix", 'f'}});
    inputMix.addJumpRow(0.0f, {0.0});
    inputMix.addJumpRow(0.5f, {1.0});
    fade->addKeyframeTable(inputMix);

    return fade;
}
