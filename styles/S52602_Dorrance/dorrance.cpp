/*
 * Builds the Dorrance style from a kNoSwitches parameter set holding one fade and one multi-effect
 * made from the host's cinema effect, and loads its localized rows.
 */
#include "styles/S52602_Dorrance/dorrance.h"

#include "styles/S52602_Dorrance/dorrancetexts.h"
#include "styles/effecttemplates.h"
#include "timeline/hostcomponents.h"

StyleParameters Dorrance::parameters()
{
    return {1.0f, 1.0f, StyleParameters::kNoSwitches, {makeFade()}, {makeMultiEffect(hostfx::kCinemaEffect)}};
}

Dorrance::Dorrance() : FullreelStylesBase(parameters())
{
    localizedNames.setRows(DorranceTexts::names);
    localizedDescriptions.setRows(DorranceTexts::descriptions);
}
