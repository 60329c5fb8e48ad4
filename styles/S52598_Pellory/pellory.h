// The style class of S52598_Pellory, "Every Frame: Bare Bones".
#pragma once

#include "style/fullreelstylesbase.h"

class Pellory : public FullreelStylesBase {
public:
    Pellory();

    // The style's parameter set.
    static StyleParameters parameters();
};
