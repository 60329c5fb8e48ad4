/*
 * Builds the style's parameter set, with a fade as its only transition and a 2-pixel blur as its
 * only effect, and hands it to the base class along with the localized texts.
 */
#include "styles/S52604_Casseril/casseril.h"

#include "styles/S52604_Casseril/casseriltexts.h"
#include "styles/effecttemplates.h"

StyleParameters Casseril::parameters()
{
    return {1.0f, 2.0f, StyleParameters::kNoSwitches, {makeFade()}, {makeBlur(2.0f)}};
}

Casseril::Casseril() : FullreelStylesBase(parameters())
{
    localizedNames.setRows(CasserilTexts::names);
    localizedDescriptions.setRows(CasserilTexts::descriptions);
}
