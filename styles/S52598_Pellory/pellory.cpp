/*
 * Builds the Pellory style from a kNoEdits parameter set with empty effect lists, and loads its
 * localized name and description rows.
 */
#include "styles/S52598_Pellory/pellory.h"

#include "styles/S52598_Pellory/pellorytexts.h"

StyleParameters Pellory::parameters()
{
    return {1.0f, 0.0f, StyleParameters::kNoEdits, {}, {}};
}

Pellory::Pellory() : FullreelStylesBase(parameters())
{
    localizedNames.setRows(PelloryTexts::names);
    localizedDescriptions.setRows(PelloryTexts::descriptions);
}
