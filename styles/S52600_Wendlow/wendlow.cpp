#include "styles/S52600_Wendlow/wendlow.h"

#include "styles/S52600_Wendlow/wendlowtexts.h"

Wendlow::Wendlow()
{
    localizedNames.setRows(WendlowTexts::names);
    localizedDescriptions.setRows(WendlowTexts::descriptions);

    timeScale = 2.0f;
    transitionLength = 0.0f;
    speedRamp = true;
    keepClipSpeed = true;
    noEdits = false;
}
