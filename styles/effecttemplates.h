// The transition and effect templates that several style classes put into
// their lists; the engine clones them and never changes them.
#pragma once

#include "timeline/mpeffectparam.h"

#include <boost/shared_ptr.hpp>

// The DirectX fade transition.
boost::shared_ptr<destl::EffectParam> makeFade();
// The DirectX basic image transform in grayscale.
boost::shared_ptr<MPEffectParam> makeGrayscale();
// The DirectX blur over the radius in pixels.
boost::shared_ptr<MPEffectParam> makeBlur(float pixelRadius);
