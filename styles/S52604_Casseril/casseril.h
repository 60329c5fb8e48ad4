// The style class of S52604_Casseril, "Every Frame: Velvet Glow".
#pragma once

#include "style/fullreelstylesbase.h"

class Casseril : public FullreelStylesBase {
public:
    Casseril();

    // The style's parameter set.
    static StyleParameters parameters();
};
