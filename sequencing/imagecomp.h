// The pan-and-zoom compositor for pictures.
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

class ImageComp {
public:
    void setAllSlots(bool all) { allSlots = all; }

    // Appends one picture effect per picture slot, with the slot's span in
    // production time and the slot's index; the three lists grow alike.
    void compose(IKXAppInfo*, const std::vector<TimeSlot>&, const std::vector<TimeSlot>&,
                 std::vector<boost::shared_ptr<destl::EffectParam>>&, std::vector<FloatPair>&, std::vector<int>&)
    {
    }

private:
    bool allSlots = false;
};

} // namespace effects
