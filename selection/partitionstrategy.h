// The partition of the virtual axis among the music segments: the virtual
// source's material and the media selector's targets handed to the dynamic
// programme (dpengine.h), which places one stretch under every segment.
#pragma once

#include "hostapi/hostrefs.h"
#include "selection/dpengine.h"
#include "sequencing/videovirtualsrc.h"
#include "timeline/timeslot.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace constr {

class MediaSelector;

class PartitionStrategy4 {
public:
    PartitionStrategy4() = default;
    PartitionStrategy4(const PartitionStrategy4&) = delete;
    PartitionStrategy4& operator=(const PartitionStrategy4&) = delete;
    virtual ~PartitionStrategy4() = default;

    // On entry selection i holds in its duration the footage time segment i
    // wants; on return its range on the virtual axis, and flag i tells whether
    // selection i + 1 continues it without a gap. Every segment and selection
    // loses its picture flag and takes its index as position. No segments give
    // no flags; counts that differ are a std::invalid_argument.
    virtual void partition(MediaSelector& selector, MusicDataRef& music,
                           const boost::shared_ptr<VideoVirtualSrc>& source, std::vector<TimeSlot>& segments,
                           std::vector<TimeSlot>& selections, bool allSlots, std::vector<bool>& flags);

    // For every segment that is no picture, in order: the slice the selector
    // draws for it at the music's intensity at its start gives the target
    // profile, weighted 1.0 where the target is at least 0 and 0.0 where it is
    // "any" (-1.0).
    void buildTargetProfiles(MediaSelector& selector, MusicDataRef& music, const std::vector<TimeSlot>& segments,
                             std::vector<SegmentTarget>& targets);
};

} // namespace constr
