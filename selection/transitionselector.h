// Chooses for every joint between two neighbouring segments a hard cut or a
// transition, which transition, and how long. The length follows the music:
// beats from a curve of the music's intensity, turned into seconds with the
// tempo there. Two pieces that continue one shot of a clip get a short fade
// rather than a visible jump. The length is capped so that the overlap fits
// both segments and the footage around both selections; the segments and
// their footage then stretch towards each other by half the length each.
//
// The transitions, both curves, the length scale and the random order belong
// to the style, which hands them over after the selector is made. Without them
// the name is always "TRANSITION", the length 1 beat (when both neighbours
// exceed 0.1 beats) and the transition a fade.
//
// What the material cannot describe is settled:
//   - a tempo of 0 or less, or not a finite number, counts as 120 beats per
//     minute;
//   - a selection whose medium has no section bound on one side has no slack
//     (a hard cut);
//   - slices missing on either side of a joint, or signatures of different
//     lengths, are not a continuation (nothing is compared past the shorter);
//   - a segment, or a footage selection, of length 0 or less takes no
//     transition (a picture's selection carries no footage time to cap);
//   - no segments give no joints.
#pragma once

#include "hostapi/hostrefs.h"
#include "selection/transfercurve.h"
#include "timeline/timeslot.h"
#include "timeline/worklists.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace constr {

// The name of a joint without a transition, and the name that takes the
// style's generic transitions in turn.
inline constexpr char kCutName[] = "CUT";
inline constexpr char kTransitionName[] = "TRANSITION";

class TransitionSelector {
public:
    TransitionSelector();
    TransitionSelector(const TransitionSelector&) = delete;
    TransitionSelector& operator=(const TransitionSelector&) = delete;
    virtual ~TransitionSelector();

    // Seconds, at the tempo of the joint.
    virtual float transitionLength(float feature, float previousLength, float nextLength);

    // Keeps the data processors and reads every video's slices and section
    // points (the integer is not used).
    void setup(const MusicDataRef& music, const VideoDataRef& video, int unused);
    // Appends one transition per joint (an empty one is a hard cut) and moves
    // the segments and selections of every transition towards each other.
    // Segments are in music time, selections in source time; entry i of each
    // describes one piece. Throws std::invalid_argument when their counts
    // differ.
    void select(std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections, EffectParamList& transitions);

    // The style's transitions taken in turn under the name "TRANSITION".
    void setTransitions(EffectParamList generic);
    // Transitions under other names, taken in turn in the order added.
    void addNamedTransition(const std::string& name, const boost::shared_ptr<destl::EffectParam>& transition);
    // A step curve of names.
    void setNameCurve(const std::vector<TransferPoint<std::string>>& points);
    // An interpolating curve of lengths in beats.
    void setLengthCurve(const std::vector<TransferPoint<float>>& points);
    void setLengthScale(float scale);
    // Shuffles the generic transitions at the start of every cycle.
    void setRandomOrder(bool random);

    // Beats; sets the current name.
    float lengthInBeats(float feature, float previousBeats, float nextBeats);
    // The transition for the current name: the fade while the style has no
    // generic transitions, else none for "CUT", the generic ones in turn for
    // "TRANSITION" and the named ones in turn for another name (the fade when
    // it has none).
    void pickTransition(boost::shared_ptr<destl::EffectParam>& choice);
    // Whether selection i + 1 continues selection i.
    bool isContinuousCut(const std::vector<TimeSlot>& selections, size_t i) const;
    // The length of the section of footage that holds the selection; 0 when a
    // bound is missing.
    float mediaSlack(const TimeSlot& selection) const;
    // Lengthens the selection by half length × ratio inside its section; left
    // as it is when a bound is missing.
    void extendMediaSegment(TimeSlot& selection, float halfLength, float ratio, bool atStart) const;

    // Section points of medium m: each usable range's start, the host's cut
    // points inside it, its end.
    std::optional<float> boundAtOrAfter(float t, int medium) const;
    std::optional<float> boundAfter(float t, int medium) const;
    std::optional<float> boundAtOrBefore(float t, int medium) const;

private:
    struct TimedSlice {
        double start;
        double end;
        SliceRef slice;
    };
    // What setup read of one medium; nothing for a picture.
    struct MediumData {
        std::vector<TimedSlice> slices;
        std::vector<float> sectionPoints;
    };

    void mergeSectionPoints(MediumData& medium);
    const MediumData* mediumAt(int medium) const;
    // The slice before a time: the last starting at or before it, else the
    // first; null when the medium has none.
    const TimedSlice* signatureBefore(double t, int medium) const;
    // The slice after a time, as a continuation is judged.
    const TimedSlice* signatureAfter(double t, int medium) const;
    // The end of the first slice ending at or after t.
    std::optional<double> nextSignatureTime(double t, int medium) const;
    boost::shared_ptr<destl::EffectParam> transitionAtJoint(size_t i, const std::vector<TimeSlot>& before,
                                                            std::vector<TimeSlot>& segments,
                                                            std::vector<TimeSlot>& selections, TimedDataRef& feature,
                                                            TimedDataRef& tempoSeries);
    // Caps the length by the footage around one selection; the ratio of its
    // footage to its segment's music, 0 for a picture.
    float capBySlack(const TimeSlot& selection, const TimeSlot& segment, float& length) const;
    void restartOrder();

    MusicDataRef music_;
    VideoDataRef video_;
    float tempo_ = -1.0f;
    bool randomOrder_ = false;
    std::vector<int> order_;
    std::multimap<std::string, boost::shared_ptr<destl::EffectParam>> namedTransitions_;
    EffectParamList genericTransitions_;
    TransferCurve<std::string> nameCurve_;
    float minNeighbourLength_ = 0.1f;
    TransferCurve<float> lengthCurve_;
    float lengthScale_ = 1.0f;
    std::string currentName_ = kCutName;
    int cycleCounter_ = 0;
    std::vector<MediumData> media_;
};

} // namespace constr
