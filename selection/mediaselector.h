// Chooses the footage and the pictures that fill the production's segments.
//
// It lines up all usable footage and the chosen pictures on a virtual source
// of its own, repeated in passes, lets the partition (partitionstrategy.h)
// place one stretch of that axis under every music segment, and tidies the
// result: stretches the partition joined are merged, stretches are split at
// the ends of the source's items, each music segment is shared out over its
// pieces, picture pieces are flagged and neighbouring pieces of one picture
// merged, and every piece is mapped back to its source. It also draws the
// targets each segment's footage is scored against: from the style's curves,
// lists and random ranges, "any" (-1.0) without them.
//
// What the material cannot describe is settled:
//   - a music length or a picture length of 0 or less, or not a number, gives
//     no picture places; a natural length of 0 or less one pass; passes are
//     capped so that no medium is visited more than kMaxShowings times;
//   - a time scale of 0 or less, or not a number, counts as 1;
//   - no segments give no selections, and nothing is built;
//   - a stretch running past the end of the virtual axis is cut there, and a
//     piece is never cut where the axis holds no more;
//   - every footage selection lies inside the usable range its item came
//     from, however far the rounding of virtual times has drifted;
//   - a segment whose pieces have no length between them shares its music
//     out evenly;
//   - the random ranges count only when exactly four values are given.
#pragma once

#include "hostapi/hostrefs.h"
#include "hostapi/userprefflags.h"
#include "selection/transfercurve.h"
#include "sequencing/videovirtualsrc.h"
#include "timeline/randompool.h"
#include "timeline/timeslot.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace constr {

class MediaSelector {
public:
    // Passes times media: how often one construction may visit a medium.
    static constexpr int kMaxShowings = kMaxHostListLength;
    // The share of the music the pictures may take at least, when there are
    // enough of them.
    static constexpr float kMinimumPictureShare = 0.5f;

    // Draws the random pool's seeds from the C runtime generator.
    MediaSelector();
    MediaSelector(const MediaSelector&) = delete;
    MediaSelector& operator=(const MediaSelector&) = delete;
    virtual ~MediaSelector();

    // A new host slice describing what segment `segment` should show: time
    // range and two targets from the style's ranges, curves and lists, the
    // third target "any".
    virtual void drawSegmentParams(SliceRef& slice, float feature, unsigned segment);
    // (first-target low, second-target low, first-target high, second-target
    // high).
    virtual void setRanges(const float* values, int count);
    virtual void setListA(const float* values, int count);
    // (x, y) pairs onto target curve A; an x already there is skipped.
    virtual void addCurvePoints(const float* pairs, int count);
    virtual void setListB(const float* values, int count);

    // In [0, 1]; 0 keeps the user's order.
    void setShuffle(float amount) { shuffle_ = amount; }
    float shuffleAmount() const { return shuffle_; }
    // Treat every slot as a picture slot; nothing sets it.
    bool allSlotsFlag() const { return allSlots_; }
    boost::shared_ptr<VideoVirtualSrc> virtualSource() const { return virtualSource_; }

    // The application is kept without a reference, for the picture scorer.
    void setSources(IKXAppInfo* appInfo, const MusicDataRef& music, const VideoDataRef& video);
    // On entry the segments are the music segments and selection i holds in
    // its duration the footage time segment i should take; on return entry i
    // of both describes one piece of the production: its music time and its
    // source. Counts that differ are a std::invalid_argument.
    void select(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections, double timeScale,
                float naturalLength, float pictureSeconds, UserPrefFlags flags);
    // The picture places in `musicLength` of production.
    int pictureSlots(float musicLength, float minimumShare, int passes, double timeScale, float pictureSeconds);
    // Whole passes over one natural length of material that the music needs,
    // a shortfall under 2 % adding none; at least 1, at most maxPasses.
    static int passCount(float musicLength, float naturalLength, int mediaCount);
    // The same before it is bounded: at most 0 for music of no length, NaN
    // when either length is.
    static double passesNeeded(float musicLength, float naturalLength);
    // The most passes that keep every medium within kMaxShowings visits.
    static int maxPasses(int mediaCount);

    // The steps of select, in the order they run.
    //
    // Source indices of `count` picture places over the passes: every picture
    // while more places remain than pictures, else the picture scorer's choice.
    void choosePictures(int count, int passes, std::vector<int>& pictures);
    // Each run of entries whose flag is set joins the entry after it.
    static void mergeFlaggedRuns(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections,
                                 const std::vector<bool>& flags);
    // Cuts every selection at the ends of the source items it crosses; a last
    // remainder of at most a fifth of the selection is dropped.
    void splitAtItemBounds(std::vector<TimeSlot>& selections) const;
    // Shares each segment out over its pieces (the selections naming it as
    // position) in proportion to their lengths.
    static void distributeMusicSegments(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections);
    void flagPictures(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections) const;
    void mergeSameItemRuns(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections) const;
    // A footage piece comes back inside the stretch of its medium that its
    // item holds.
    void mapToSources(std::vector<TimeSlot>& selections) const;

private:
    void buildVirtualSource(std::vector<int>& pictures, int passes, double timeScale, float pictureSeconds,
                            size_t segmentCount, UserPrefFlags flags);
    // Curve when it has points, else list entry `segment` in turn, else any.
    static float target(const TransferCurve<float>& curve, const std::vector<float>& list, float feature,
                        unsigned segment);
    // "Any" unless both ends are at least 0.
    float randomTime(float low, float high);

    float shuffle_ = 0.0f;
    bool allSlots_ = false;
    boost::shared_ptr<VideoVirtualSrc> virtualSource_;
    MusicDataRef music_;
    VideoDataRef video_;
    std::vector<float> listA_;
    TransferCurve<float> curveA_;
    std::vector<float> listB_;
    TransferCurve<float> curveB_;
    std::vector<float> ranges_;
    RandomPool randomPool_;
    IKXAppInfo* appInfo_ = nullptr;
};

} // namespace constr
