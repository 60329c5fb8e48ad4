// The keep-all style base that every deliverable's style class derives from:
// all usable footage and every picture, in the user's order, repeated in whole
// passes to the target length. Its members are the parameter set the style
// classes' constructors write.
#pragma once

#include "style/genericstyle.h"

#include <vector>

class FullreelStylesBase : public style::GenericStyle {
protected:
    FullreelStylesBase();
    ~FullreelStylesBase() override;

    void computeDurationRange(IKXAppInfo* appInfo, float* min, float* max, float* defaultLength) override;
    void onInitialize() override;

    // Turns the shot ranges into speed-ramp pieces, each with its length factor
    // and joint flag.
    virtual void applySpeedRamp(MusicDataRef* music, VideoDataRef* video, std::vector<FloatPair>& shotRanges,
                                std::vector<bool>& jointFlags, UserPrefFlags* flags);
    virtual void computeIntensityThresholds(TimedDataRef* curve, float start, float end, float* low, float* high,
                                            int kept);
    virtual void computePieceSpeeds(TimedDataRef curve, std::vector<float>* factors, std::vector<float>* lengths,
                                    float start, float end, float pieceLength, int pieces, float* low, float* high,
                                    int kept);

    // Laid over the whole production, each once.
    EffectParamList globalEffects;
    // Used in turn at the joints that take a transition.
    EffectParamList transitions;
    // Seconds; 0 or less: no transitions.
    float transitionLength = 0.0f;
    // Both shots of a joint must be longer for a transition.
    float minTransitionShot = 1.5f;
    // Cycled over the shots.
    std::vector<float> lengthFactors;
    // The longest footage between two cuts, in seconds.
    float maxShotLength = 1000000.0f;
    bool speedRamp = false;
    // Applied to the reference video length.
    float timeScale = 1.0f;
    bool flashOverlay = false;
    bool flashColour = false;
    // Flash peaks per minute.
    double flashRate = 0.0;
    // Drop the host's cut points inside usable ranges.
    bool noEdits = false;
    float rampPieceLength = 2.0f;
    // Pictures without exclusions.
    int pictureCount = 0;
    // The music's intensity over one pass, of the last construction.
    TimedDataRef musicCurve;
    float targetLength = 0.0f;

private:
    static UserPrefFlags preferenceFlags(IKXAppInfo* appInfo);
    static int picturesWithoutExclusions(IKXAppInfo* appInfo);
};
