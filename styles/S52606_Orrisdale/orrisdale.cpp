/*
 * Builds the style's parameter set, with 0.6666667 as its first value, a fade as its only
 * transition and the host's old-movie multi-effect as its only effect, and passes it to the base
 * class with the localized texts.
 */
#include "styles/S52606_Orrisdale/orrisdale.h"

#include "styles/S52606_Orrisdale/orrisdaletexts.h"
#include "styles/effecttemplates.h"
#include "timeline/hostcomponents.h"

StyleParameters Orrisdale::parameters()
{
    return {0.6666667f, 1.0f, StyleParameters::kNoSwitches, {makeFade()}, {makeMultiEffect(hostfx::kOldMovieEffect)}};
}

Orrisdale::Orrisdale() : FullreelStylesBase(parameters())
{
    localizedNames.setRows(OrrisdaleTexts::names);
    localizedDescriptions.setRows(OrrisdaleTexts::descriptions);
}
