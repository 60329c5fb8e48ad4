#include "styles/S52603_Quenby/quenby.h"

#include "styles/S52603_Quenby/quenbytexts.h"

Quenby::Quenby()
{
    localizedNames.setRows(QuenbyTexts::names);
    localizedDescriptions.setRows(QuenbyTexts::descriptions);

    timeScale = 0.6666667f;
    transitionLength = 0.0f;
    speedRamp = true;
    keepClipSpeed = true;
    noEdits = false;
}
