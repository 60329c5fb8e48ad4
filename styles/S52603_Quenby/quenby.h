// The style class of S52603_Quenby, "Every Frame: Quickstep".
#pragma once

#include "style/fullreelstylesbase.h"

class Quenby : public FullreelStylesBase {
public:
    Quenby();

    // The style's parameter set.
    static StyleParameters parameters();
};
