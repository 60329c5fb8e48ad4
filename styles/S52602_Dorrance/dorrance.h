// The style class of S52602_Dorrance, "Every Frame: Big Picture".
#pragma once

#include "style/fullreelstylesbase.h"

class Dorrance : public FullreelStylesBase {
public:
    Dorrance();

    // The style's parameter set.
    static StyleParameters parameters();
};
