#include "styles/S52598_Pellory/pellory.h"

#include "styles/S52598_Pellory/pellorytexts.h"

Pellory::Pellory()
{
    localizedNames.setRows(PelloryTexts::names);
    localizedDescriptions.setRows(PelloryTexts::descriptions);

    timeScale = 1.0f;
    transitionLength = 0.0f;
    speedRamp = false;
    keepClipSpeed = false;
    noEdits = true;
}
