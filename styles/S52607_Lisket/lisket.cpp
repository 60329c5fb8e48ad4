#include "styles/S52607_Lisket/lisket.h"

#include "styles/effecttemplates.h"
#include "styles/S52607_Lisket/liskettexts.h"

Lisket::Lisket()
{
    localizedNames.setRows(LisketTexts::names);
    localizedDescriptions.setRows(LisketTexts::descriptions);

    timeScale = 1.0f;
    transitionLength = 0.0f;
    speedRamp = false;
    keepClipSpeed = false;
    noEdits = false;

    globalEffects.push_back(makeGrayscale());
}
