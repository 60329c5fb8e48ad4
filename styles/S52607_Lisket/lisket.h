// The style class of S52607_Lisket, "Every Frame: Silver Plain".
#pragma once

#include "style/fullreelstylesbase.h"

class Lisket : public FullreelStylesBase {
public:
    Lisket();

    // The style's parameter set.
    static StyleParameters parameters();
};
