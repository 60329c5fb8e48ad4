// Cuts the music into segments: a walk from the music's start places each cut
// at the strongest of the host's scored cut candidates near a preferred shot
// length, which follows a beat pattern, the tempo and the music's intensity;
// then the longest segments are split until a minimum count is reached. Also
// gives a speed factor per segment and the average shot length the generic
// duration range uses.
//
// The beat pattern and the two curves belong to the style: it hands them over
// after the selector is made (setBeatPattern, setLengthFactors,
// setSpeedFactors). Without them every preferred length is one beat and every
// factor 1.0. What the host's answers cannot describe is settled so that the
// walk always ends:
//   - an empty beat pattern counts as one beat per shot (the average shot
//     length of an empty pattern is still 0.5 s, the mean of nothing raised
//     to its floor);
//   - a tempo of 0 or less, or not a finite number, counts as 120 beats per
//     minute;
//   - a preferred length of 0.01 s or less, or not finite, ends the walk where
//     it stands, as does a step that no longer moves the position (a float
//     position too large to grow by one shot);
//   - music whose length is 0 or less, or not finite, gives no segments;
//   - splitting to a minimum count stops when no segment of positive length is
//     left to split (when the longest has no midpoint strictly inside it);
//   - no segments give no speed factors.
#pragma once

#include "hostapi/hostrefs.h"
#include "selection/transfercurve.h"
#include "timeline/timeslot.h"

#include <vector>

namespace constr {

// The window of one step of the cut walk: candidates between lo and hi after
// the query time score their strength minus a penalty that is 1 at both edges
// and the floor penalty at the preferred point mid.
class CutPointWindow {
public:
    // The series' sample times are the candidate times, its values their
    // strengths; with more of one than of the other the extra ones are
    // dropped, and a time that is not a number is no candidate.
    void setCandidates(const TimedDataRef& series, float origin);
    void setFactors(float lo, float hi, float mid);
    void setFloorPenalty(float penalty);
    // The best-scoring candidate time, the earliest of equal scores; -1.0 when
    // none scores above -1.
    float pick(float t) const;

private:
    struct Candidate {
        float time;
        float strength;
    };

    float penaltyAt(float c, float lower, float preferred, float upper) const;

    float lo_ = 0.5f;
    float hi_ = 2.0f;
    float mid_ = 1.0f;
    float floorPenalty_ = 0.5f;
    float origin_ = 0.0f;
    // In ascending order of time, candidates of one time in the host's order.
    std::vector<Candidate> candidates_;
};

class CutPointSelector {
public:
    CutPointSelector();
    CutPointSelector(const CutPointSelector&) = delete;
    CutPointSelector& operator=(const CutPointSelector&) = delete;
    virtual ~CutPointSelector();

    // The video is kept and not read.
    virtual void setSources(const MusicDataRef& music, const VideoDataRef& video);
    // Appends one factor per segment: the speed-factor curve at the segment's
    // start, a factor between 0.8 and 1.0 snapped to the nearer of the two.
    virtual void speedFactors(const std::vector<TimeSlot>& segments, std::vector<float>& factors);
    // Seconds in [0.5, 10].
    virtual float averageShotLength();
    virtual int patternSize();
    // Seconds: the pattern entry × the length factor at the feature × 60 / tempo.
    virtual float shotLength(float feature, unsigned index, float tempo);

    // Replaces the segments with those of the whole music.
    void computeCutPoints(std::vector<TimeSlot>& segments, unsigned minimumCount);
    float speedFactor(float feature);

    // Shot lengths in beats, used in turn.
    void setBeatPattern(std::vector<float> pattern);
    // Both curves interpolate.
    void setLengthFactors(const std::vector<TransferPoint<float>>& points);
    void setSpeedFactors(const std::vector<TransferPoint<float>>& points);

private:
    std::vector<float> walkCuts(float musicEnd);

    std::vector<float> beatPattern_;
    MusicDataRef music_;
    VideoDataRef video_;
    TransferCurve<float> lengthFactorCurve_;
    TransferCurve<float> speedFactorCurve_;
    float maxAverageShotLength_ = 10.0f;
};

} // namespace constr
