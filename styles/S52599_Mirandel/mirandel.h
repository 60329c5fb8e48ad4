// The style class of S52599_Mirandel, "Every Frame: Gentle Fades".
#pragma once

#include "style/fullreelstylesbase.h"

class Mirandel : public FullreelStylesBase {
public:
    Mirandel();

    // The style's parameter set.
    static StyleParameters parameters();
};
