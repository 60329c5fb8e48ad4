/*
 * Builds the Quenby style from a kSpeedRamp and kKeepClipSpeed parameter set identical to
 * Tamblin's, and loads its localized rows.
 */
#include "styles/S52603_Quenby/quenby.h"

#include "styles/S52603_Quenby/quenbytexts.h"

StyleParameters Quenby::parameters()
{
    return {0.6666667f, 0.0f, StyleParameters::kSpeedRamp | StyleParameters::kKeepClipSpeed, {}, {}};
}

Quenby::Quenby() : FullreelStylesBase(parameters())
{
    localizedNames.setRows(QuenbyTexts::names);
    localizedDescriptions.setRows(QuenbyTexts::descriptions);
}
