// The virtual timed data of the virtual video source: the host's slice
// features of every video shot re-timed onto the virtual time line, a fixed
// vector for every picture shot, and the protected stretches of the line.
#include "sequencing/videovirtualsrc.h"

#include <algorithm>
#include <cmath>

namespace constr {

namespace {

// What a picture shot shows, as features.
const std::vector<float> kPictureFeatures{0.9f, 0.0f, 0.2f, 0.9f, 0.9f};
// A slice starting this close to a shot's end gives no sample in it.
constexpr double kEndTolerance = 0.001;

// The medium's slices ascending by time, an ordered list keeping its order.
std::vector<TimedSlice> timedSlices(VideoDataRef& video)
{
    std::vector<TimedSlice> timed;
    for (SliceRef& slice : video.slices())
        timed.push_back({slice.endTime(), slice});
    std::stable_sort(timed.begin(), timed.end(),
                     [](const TimedSlice& a, const TimedSlice& b) { return compareTimedSample(a, b) < 0; });
    return timed;
}

} // namespace

int compareTimedSample(const TimedSlice& a, const TimedSlice& b)
{
    const bool aNumber = !std::isnan(a.time);
    const bool bNumber = !std::isnan(b.time);
    if (aNumber != bNumber)
        return aNumber ? -1 : 1;
    if (a.time > b.time)
        return 1;
    if (a.time < b.time)
        return -1;
    return 0;
}

void VideoVirtualSrc::buildTimedData()
{
    const int mediaCount = videoData_.sourceCount();
    std::vector<std::vector<TimedSlice>> slicesOfMedia(static_cast<size_t>(std::max(mediaCount, 0)));
    for (int medium = 0; medium < mediaCount; ++medium) {
        if (videoData_.isVideoSource(medium)) {
            videoData_.selectSource(medium);
            slicesOfMedia[static_cast<size_t>(medium)] = timedSlices(videoData_);
        }
    }

    sampleSlices_.clear();
    sampleFeatures_.clear();
    sampleTimes_.clear();
    static const std::vector<TimedSlice> kNoSlices;
    for (size_t k = 0; k < shots_.size(); ++k) {
        const int medium = shots_[k].getSourceIndex();
        videoData_.selectSource(medium);
        if (!videoData_.isVideoSource(medium)) {
            appendSample(kPictureFeatures, SliceRef(), shots_[k].getVirtualStart());
            continue;
        }
        const bool known = medium >= 0 && medium < mediaCount;
        appendSamplesOfShot(static_cast<int>(k), known ? slicesOfMedia[static_cast<size_t>(medium)] : kNoSlices);
    }
}

// The slice in force at the shot's source start, unless one begins exactly
// there, then every slice that begins inside the shot. A medium without slices
// gives its shots no sample.
void VideoVirtualSrc::appendSamplesOfShot(int shot, const std::vector<TimedSlice>& slices)
{
    if (slices.empty())
        return;
    const VideoShots& s = shots_[static_cast<size_t>(shot)];
    const double start = s.getSourceStart();
    const double end = s.getSourceEnd() - kEndTolerance;
    auto at = std::lower_bound(slices.begin(), slices.end(), start,
                               [](const TimedSlice& slice, double time) { return slice.time < time; });
    if (at == slices.end() || at->time > start) {
        const TimedSlice& inForce = at == slices.begin() ? *at : *(at - 1);
        SliceRef slice = inForce.slice;
        appendSample(slice.features(), slice, s.getVirtualStart());
    }
    for (; at != slices.end() && at->time < end; ++at) {
        SliceRef slice = at->slice;
        appendSample(slice.features(), slice, sourceToVirtual(static_cast<float>(at->time), shot));
    }
}

void VideoVirtualSrc::appendSample(std::vector<float> features, const SliceRef& slice, float time)
{
    sampleFeatures_.push_back(std::move(features));
    sampleSlices_.push_back(slice);
    sampleTimes_.push_back(time);
}

void VideoVirtualSrc::getTimedData(std::vector<float>& times, std::vector<std::vector<float>>& features) const
{
    times = sampleTimes_;
    features = sampleFeatures_;
}

// A highlight is mapped once, through the first shot of its medium that holds
// its middle, however many passes show the medium.
void VideoVirtualSrc::getProtectedTimes(std::vector<FloatPair>& ranges)
{
    const int mediaCount = videoData_.sourceCount();
    for (int medium = 0; medium < mediaCount; ++medium) {
        videoData_.selectSource(medium);
        if (!videoData_.isVideoSource(medium))
            continue;
        for (const FloatPair& highlight : videoData_.highlights()) {
            FloatPair mapped;
            if (mapRangeToVirtual(highlight, mapped, medium))
                ranges.push_back(mapped);
        }
    }
    for (const VideoShots& shot : shots_) {
        if (shot.getIsPicture()) {
            const float middle = static_cast<float>((shot.getVirtualStart() + shot.getVirtualEnd()) * 0.5);
            ranges.emplace_back(middle, middle);
        }
    }
    std::sort(ranges.begin(), ranges.end());
}

} // namespace constr
