// The style class of S52600_Wendlow, "Every Frame: Lazy Drift".
#pragma once

#include "style/fullreelstylesbase.h"

class Wendlow : public FullreelStylesBase {
public:
    Wendlow();

    // The style's parameter set.
    static StyleParameters parameters();
};
