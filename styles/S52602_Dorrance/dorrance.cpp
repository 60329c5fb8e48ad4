#include "styles/S52602_Dorrance/dorrance.h"

#include "styles/effecttemplates.h"
#include "styles/S52602_Dorrance/dorrancetexts.h"

Dorrance::Dorrance()
{
    localizedNames.setRows(DorranceTexts::names);
    localizedDescriptions.setRows(DorranceTexts::descriptions);

    timeScale = 1.0f;
    transitionLength = 1.0f;
    speedRamp = false;
    keepClipSpeed = false;
    noEdits = false;

    transitions.push_back(makeFade());

    globalEffects.push_back(makeMultiEffect(8));
}
