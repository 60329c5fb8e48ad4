/*
 * Builds the style's parameter set, with an empty transition list, 0 as its second value and
 * grayscale as its only effect, and passes it to the base class with the localized texts.
 */
#include "styles/S52607_Lisket/lisket.h"

#include "styles/S52607_Lisket/liskettexts.h"
#include "styles/effecttemplates.h"

StyleParameters Lisket::parameters()
{
    return {1.0f, 0.0f, StyleParameters::kNoSwitches, {}, {makeGrayscale()}};
}

Lisket::Lisket() : FullreelStylesBase(parameters())
{
    localizedNames.setRows(LisketTexts::names);
    localizedDescriptions.setRows(LisketTexts::descriptions);
}
