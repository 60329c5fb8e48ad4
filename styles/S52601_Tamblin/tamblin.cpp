#include "styles/S52601_Tamblin/tamblin.h"

#include "styles/S52601_Tamblin/tamblintexts.h"

Tamblin::Tamblin()
{
    localizedNames.setRows(TamblinTexts::names);
    localizedDescriptions.setRows(TamblinTexts::descriptions);

    timeScale = 0.6666667f;
    transitionLength = 0.0f;
    speedRamp = true;
    keepClipSpeed = true;
    noEdits = false;
}
