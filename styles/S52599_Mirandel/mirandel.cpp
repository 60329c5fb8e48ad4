/*
 * Builds the Mirandel style from a kKeepClipSpeed parameter set holding one fade, and loads its
 * localized name and description rows.
 */
#include "styles/S52599_Mirandel/mirandel.h"

#include "styles/S52599_Mirandel/mirandeltexts.h"
#include "styles/effecttemplates.h"

StyleParameters Mirandel::parameters()
{
    return {1.0f, 1.0f, StyleParameters::kKeepClipSpeed, {makeFade()}, {}};
}

Mirandel::Mirandel() : FullreelStylesBase(parameters())
{
    localizedNames.setRows(MirandelTexts::names);
    localizedDescriptions.setRows(MirandelTexts::descriptions);
}
