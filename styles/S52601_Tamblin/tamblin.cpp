/*
 * Builds the Tamblin style from a kSpeedRamp and kKeepClipSpeed parameter set identical to
 * Quenby's, and loads its localized rows.
 */
#include "styles/S52601_Tamblin/tamblin.h"

#include "styles/S52601_Tamblin/tamblintexts.h"

StyleParameters Tamblin::parameters()
{
    return {0.6666667f, 0.0f, StyleParameters::kSpeedRamp | StyleParameters::kKeepClipSpeed, {}, {}};
}

Tamblin::Tamblin() : FullreelStylesBase(parameters())
{
    localizedNames.setRows(TamblinTexts::names);
    localizedDescriptions.setRows(TamblinTexts::descriptions);
}
