/*
 * Splits the virtual source's axis among the music segments. After checking the counts and
 * resetting each segment and selection to a non-picture with its own index as position, it gathers
 * the source's length, timed features, protected times and item ends. It draws one target profile
 * per segment from the media selector and hands material and targets to the dynamic programme. The
 * starts it chooses become virtual-axis ranges and continuation flags.
 */
#include "selection/partitionstrategy.h"

#include "selection/mediaselector.h"

#include <stdexcept>

namespace constr {

void PartitionStrategy4::partition(MediaSelector& selector, MusicDataRef& music,
                                   const boost::shared_ptr<VideoVirtualSrc>& source,
                                   std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections,
                                   bool allSlots, std::vector<bool>& flags)
{
    if (segments.size() != selections.size())
        throw std::invalid_argument("as many segments as selections are partitioned");
    // Cleared first so that the empty case returns no flags rather than stale ones from an earlier
    // call.
    flags.clear();
    if (segments.empty())
        return;
    // Picture flags are cleared here, so buildTargetProfiles skips none and yields exactly one
    // target per selection, in index order.
    for (size_t i = 0; i < segments.size(); ++i) {
        segments[i].isPicture = selections[i].isPicture = false;
        segments[i].position = selections[i].position = static_cast<int>(i);
    }

    PartitionMaterial material;
    material.virtualLength = source->getLength();
    source->getTimedData(material.sampleTimes, material.sampleFeatures);
    source->getProtectedTimes(material.attractions);
    source->getShotEnds(material.itemEnds);
    std::vector<SegmentTarget> targets;
    buildTargetProfiles(selector, music, segments, targets);

    DPEngine engine;
    engine.setup(selections, std::move(material), std::move(targets), allSlots);
    std::vector<int> starts;
    engine.run(starts);
    engine.startsToTimes(selections, starts, flags);
}

void PartitionStrategy4::buildTargetProfiles(MediaSelector& selector, MusicDataRef& music,
                                             const std::vector<TimeSlot>& segments,
                                             std::vector<SegmentTarget>& targets)
{
    // The intensity covers the whole music once, and each segment reads it at its own start time.
    TimedDataRef feature = music.intensity(0.0f, music.duration());
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].isPicture)
            continue;
        SliceRef slice;
        selector.drawSegmentParams(slice, feature.valueAt(segments[i].start), static_cast<unsigned>(i));
        SegmentTarget target;
        target.profile = slice.features();
        for (float wanted : target.profile)
            target.weights.push_back(wanted >= 0.0f ? 1.0f : 0.0f);
        targets.push_back(std::move(target));
    }
}

} // namespace constr
