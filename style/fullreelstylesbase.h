// The keep-all style base that every deliverable's style class derives from:
// all usable footage and every picture, in the user's order, repeated in whole
// passes to the target length. Its members are the parameter set the style
// classes' constructors write.
#pragma once

#include "sequencing/videovirtualsrc.h"
#include "style/genericstyle.h"

#include <vector>

// A deliverable's parameter set: all that tells its look from another's.
struct StyleParameters {
    // The switches, combined with |.
    enum Switch : unsigned {
        kNoSwitches = 0,
        // Footage plays faster where the music is loud, slower where it is quiet.
        kSpeedRamp = 1,
        // A clip's own sound keeps the clip's media span.
        kKeepClipSpeed = 2,
        // Drop the host's cut points inside usable ranges.
        kNoEdits = 4,
    };

    // Applied to the reference video length.
    float timeScale = 1.0f;
    // Seconds; 0 or less: no transitions.
    float transitionLength = 0.0f;
    unsigned switches = kNoSwitches;
    // Used in turn at the joints that take a transition.
    EffectParamList transitions;
    // Laid over the whole production, each once.
    EffectParamList globalEffects;
};

class FullreelStylesBase : public style::GenericStyle {
protected:
    explicit FullreelStylesBase(const StyleParameters& parameters = {});
    ~FullreelStylesBase() override;

    void computeDurationRange(IKXAppInfo* appInfo, float* min, float* max, float* defaultLength) override;
    void onInitialize() override;
    // Lines up all usable footage and every picture, repeated in whole passes
    // to the target length, with the style's transitions at the joints and its
    // effects over the production.
    void buildSequence(const style::ConstructionContext& context, WorkLists& lists, uint32_t* status) override;

    // Turns the shot ranges into speed-ramp pieces, each with its length factor
    // and joint flag.
    virtual void applySpeedRamp(const style::ConstructionContext& context, std::vector<FloatPair>& shotRanges,
                                std::vector<bool>& jointFlags);
    virtual void computeIntensityThresholds(TimedDataRef* curve, float start, float end, float* low, float* high,
                                            int kept);
    virtual void computePieceSpeeds(TimedDataRef curve, std::vector<float>* factors, std::vector<float>* lengths,
                                    float start, float end, float pieceLength, int pieces, float* low, float* high,
                                    int kept);
    // Balances the pieces of one shot of length `length`: they cover it, and
    // their segments last length x the working time scale.
    void spreadTimeError(std::vector<float>* factors, std::vector<float>* lengths, float length) const;

    // The style's parameters (StyleParameters says what each is); noEdits is
    // also a working value of the construction.
    EffectParamList globalEffects;
    EffectParamList transitions;
    float transitionLength;
    // Both shots of a joint must be longer for a transition.
    float minTransitionShot = 1.5f;
    // Cycled over the shots.
    std::vector<float> lengthFactors;
    // The longest footage between two cuts, in seconds.
    float maxShotLength = 1000000.0f;
    bool speedRamp;
    float timeScale;
    bool flashOverlay = false;
    bool flashColour = false;
    // Flash peaks per minute.
    double flashRate = 0.0;
    bool noEdits;
    float rampPieceLength = 2.0f;
    // Pictures without exclusions.
    int pictureCount = 0;
    // The material of the last construction on one time line.
    constr::VideoVirtualSrc virtualSource;
    // The music's intensity over one pass, of the last construction.
    TimedDataRef musicCurve;
    float targetLength = 0.0f;

private:
    // The stages of buildSequence, in the order they run.
    void readTargetFromMusic(IKXAppInfo* appInfo, MusicDataRef* music, UserPrefFlags flags);
    static std::vector<int> pictureList(VideoDataRef& video, int mediaCount, int passes);
    // Sets noEdits, maxShotLength and the stored shuffle level; tells whether
    // to interleave.
    bool chooseCutRules(UserPrefFlags flags);
    std::vector<bool> shotFactors(const style::ConstructionContext& context, std::vector<FloatPair>& shotRanges);
    float layOutSegments(const std::vector<FloatPair>& shotRanges, const std::vector<bool>& jointFlags,
                         WorkLists& lists) const;
    static void giveOverlapBack(std::vector<TimeSlot>& cutSegments, float overlaps);
    // True when the sequence was cut at the target.
    bool cutAtTarget(WorkLists& lists) const;
    void centreOverlaps(WorkLists& lists);
    void mapSelections(const std::vector<FloatPair>& shotRanges, bool trimmed, WorkLists& lists) const;
    void placeEffects(IKXAppInfo* appInfo, WorkLists& lists);

    // The speed ramp's time mapping onto the music curve.
    float mapToMusic(float t, int kept) const;
};
