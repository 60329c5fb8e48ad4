// The style class of S52606_Orrisdale, "Every Frame: Dusty Reel".
#pragma once

#include "style/fullreelstylesbase.h"

class Orrisdale : public FullreelStylesBase {
public:
    Orrisdale();

    // The style's parameter set.
    static StyleParameters parameters();
};
