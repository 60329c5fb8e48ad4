// The style class of S52608_Fennick, "Every Frame: Silver Fade".
#pragma once

#include "style/fullreelstylesbase.h"

#include <boost/shared_ptr.hpp>

class Fennick : public FullreelStylesBase {
public:
    Fennick();

    // The style's parameter set.
    static StyleParameters parameters();
};

// A transition through a solid colour (0xRRGGBB) by the host's colour-mix
// effect: the colour rises over the first half of the transition while the
// first clip shows, and falls over the second half while the second one shows.
boost::shared_ptr<destl::EffectParam> makeColorMixFade(int colour);
