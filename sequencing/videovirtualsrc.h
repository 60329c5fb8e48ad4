// The virtual video source: every usable stretch of every video, cut at the
// host's shot boundaries and split where it is long, and every picture, lined
// up on one virtual time line and repeated in passes; optionally shuffled
// locally, with the pictures optionally spread among the video shots. Its
// queries map the virtual time line back to the media.
//
// Everything about the material comes from the host's video data processor.
// The shuffles draw from the module's C-runtime generator, one rand() per
// shuffled position, shots first, then pictures: a build repeats for a seed.
// All times are float seconds.
#pragma once

#include "hostapi/hostrefs.h"
#include "sequencing/videoshots.h"
#include "timeline/timeslot.h"
#include "utils/errors.h"

#include <vector>

namespace constr {

// How many whole pieces of pieceLength a length holds: 0 below one piece or
// for a piece length not above 0, never more than the host's list bound.
int wholePieces(float length, float pieceLength);

// A host slice with its time, as the timed data uses it.
struct TimedSlice {
    double time;
    SliceRef slice;
};

// 1 when the first time is greater, -1 when smaller, 0 when equal, so a list
// ascends by time; a time that is not a number counts as greater than any.
int compareTimedSample(const TimedSlice& a, const TimedSlice& b);

class VideoVirtualSrc {
public:
    // How build lines the material up.
    struct BuildOptions {
        // In [0, 1]; above 0 shuffles the shots locally.
        float shuffle = 0.0f;
        // Gaps between cut points longer than this are split.
        float maxShotLength = 1000000.0f;
        // Seconds one showing of a picture lasts.
        float pictureDuration = 5.0f;
        int passes = 1;
        // Spread the pictures evenly among the video shots.
        bool interleave = false;
        // Drop the host's cut points inside usable ranges.
        bool dropInnerCuts = false;
    };

    VideoVirtualSrc() = default;
    VideoVirtualSrc(const VideoVirtualSrc&) = default;
    VideoVirtualSrc& operator=(const VideoVirtualSrc&) = default;
    virtual ~VideoVirtualSrc() = default;

    // Rebuilds the shots and the timed data. `pictures` holds one medium index
    // per showing of a picture; interleaving reorders it in place. Throws
    // NoMaterialError when no shot results, leaving no shots.
    void build(const VideoDataRef& video, std::vector<int>& pictures, const BuildOptions& options);

    int shotCount() const { return static_cast<int>(shots_.size()); }
    const std::vector<VideoShots>& getShots() const { return shots_; }
    // Appends (virtual start, virtual end) of every shot.
    void getShotRanges(std::vector<FloatPair>& ranges) const;
    // The end of the last shot; 0 without shots.
    float getLength() const;
    // The inner shot boundaries: one value fewer than shots.
    void getShotEnds(std::vector<float>& ends) const;

    // The time queries take the first shot whose virtual end lies beyond t;
    // a time at or beyond the length takes the last shot. On a source without
    // shots shotIndexAt gives -1, getShotEndAt 0, and mapToSource leaves the
    // slot as it is.
    int shotIndexAt(float t) const;
    float getShotEndAt(float t) const;
    // Turns a slot in virtual time into the source range under its start, in
    // place; the end is moved alike, not clipped to the shot. A picture gives
    // the range (0, 0).
    void mapToSource(TimeSlot& slot) const;
    // Strictly inside a shot of a picture medium.
    bool isInPicture(float t);
    float sourceToVirtual(float t, int shot) const;
    // Moves a source range of the medium onto the virtual time line through the
    // first shot of that medium that holds the range's middle; false when none.
    bool mapRangeToVirtual(const FloatPair& source, FloatPair& out, int medium) const;

    // The virtual timed data: the feature vector valid from each sample time.
    void getTimedData(std::vector<float>& times, std::vector<std::vector<float>>& features) const;
    // Appends the host's highlights and the middle of every picture shot on the
    // virtual time line, then sorts the whole list.
    void getProtectedTimes(std::vector<FloatPair>& ranges);

private:
    void appendVideoShots(int medium, float maxShotLength, bool dropInnerCuts, float& virtualTime);
    void appendShot(int medium, int id, float start, float length, bool picture, float& virtualTime);
    void shuffleShots(float shuffle, int passes);
    void interleavePictures(std::vector<int>& pictures, float pictureDuration, float shuffle, int passes,
                            bool firstIsPicture, bool lastIsPicture);
    void layOut();
    void mergeContiguousShots();
    void buildTimedData();
    void appendSamplesOfShot(int shot, const std::vector<TimedSlice>& slices);
    void appendSample(std::vector<float> features, const SliceRef& slice, float time);

    VideoDataRef videoData_;
    std::vector<VideoShots> shots_;
    std::vector<SliceRef> sampleSlices_;
    std::vector<std::vector<float>> sampleFeatures_;
    std::vector<float> sampleTimes_;
};

} // namespace constr
