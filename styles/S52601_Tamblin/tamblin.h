// The style class of S52601_Tamblin, "Every Frame: Beat Keeper".
#pragma once

#include "style/fullreelstylesbase.h"

class Tamblin : public FullreelStylesBase {
public:
    Tamblin();

    // The style's parameter set.
    static StyleParameters parameters();
};
