#include "styles/S52599_Mirandel/mirandel.h"

#include "styles/effecttemplates.h"
#include "styles/S52599_Mirandel/mirandeltexts.h"

Mirandel::Mirandel()
{
    localizedNames.setRows(MirandelTexts::names);
    localizedDescriptions.setRows(MirandelTexts::descriptions);

    timeScale = 1.0f;
    transitionLength = 1.0f;
    speedRamp = false;
    keepClipSpeed = true;
    noEdits = false;

    transitions.push_back(makeFade());
}
