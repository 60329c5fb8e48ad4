#include "styles/S52606_Orrisdale/orrisdale.h"

#include "styles/effecttemplates.h"
#include "styles/S52606_Orrisdale/orrisdaletexts.h"

Orrisdale::Orrisdale()
{
    localizedNames.setRows(OrrisdaleTexts::names);
    localizedDescriptions.setRows(OrrisdaleTexts::descriptions);

    timeScale = 0.6666667f;
    transitionLength = 1.0f;
    speedRamp = false;
    keepClipSpeed = false;
    noEdits = false;

    transitions.push_back(makeFade());

    globalEffects.push_back(makeMultiEffect(4));
}
