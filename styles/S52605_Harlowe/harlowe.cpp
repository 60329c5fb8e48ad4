#include "styles/S52605_Harlowe/harlowe.h"

#include "styles/effecttemplates.h"
#include "styles/S52605_Harlowe/harlowetexts.h"

Harlowe::Harlowe()
{
    localizedNames.setRows(HarloweTexts::names);
    localizedDescriptions.setRows(HarloweTexts::descriptions);

    timeScale = 1.0f;
    transitionLength = 1.0f;
    speedRamp = false;
    keepClipSpeed = false;
    noEdits = false;

    transitions.push_back(makeFade());

    // Cinema, Grainy, then MChrome.
    globalEffects.push_back(makeMultiEffect(8));
    boost::shared_ptr<MPEffectParam> grainy = makeMultiEffect(15);
    grainy->setFloat("GrainDepth", 0.5f);
    globalEffects.push_back(grainy);
    boost::shared_ptr<MPEffectParam> monochrome = makeMultiEffect(1);
    monochrome->setLong("FlashColor", 0x00FFFF80);
    globalEffects.push_back(monochrome);
}
