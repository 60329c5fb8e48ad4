// Compositors: each places its kind of effect on a finished sequence of
// segments.
#pragma once

#include "style/hostinterfaces.h"
#include "style/hostrefs.h"
#include "timeline/timeslot.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace destl {
class EffectParam;
}

namespace effects {

class FlatComp {};
class DecayComp {};

// Short one-off effects on peaks of the music.
class OneOffComp {
public:
    void addTemplate(const boost::shared_ptr<destl::EffectParam>&) {}
    void setRate(double) {}
    // Appends the effects, each with its span in production time and -1.
    void compose(IKXAppInfo*, const std::vector<TimeSlot>&, const std::vector<TimeSlot>&,
                 std::vector<boost::shared_ptr<destl::EffectParam>>&, std::vector<FloatPair>&, std::vector<int>&)
    {
    }
};

class GlobalComp {};

} // namespace effects
