// The style class of S52605_Harlowe, "Every Frame: Grain Story".
#pragma once

#include "style/fullreelstylesbase.h"

class Harlowe : public FullreelStylesBase {
public:
    Harlowe();

    // The style's parameter set.
    static StyleParameters parameters();
};
