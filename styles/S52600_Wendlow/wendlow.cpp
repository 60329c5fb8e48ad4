/*
 * Builds the Wendlow style from a parameter set flagged kSpeedRamp and kKeepClipSpeed, and loads
 * its localized name and description rows.
 */
#include "styles/S52600_Wendlow/wendlow.h"

#include "styles/S52600_Wendlow/wendlowtexts.h"

StyleParameters Wendlow::parameters()
{
    return {2.0f, 0.0f, StyleParameters::kSpeedRamp | StyleParameters::kKeepClipSpeed, {}, {}};
}

Wendlow::Wendlow() : FullreelStylesBase(parameters())
{
    localizedNames.setRows(WendlowTexts::names);
    localizedDescriptions.setRows(WendlowTexts::descriptions);
}
