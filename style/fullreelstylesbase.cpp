/*
 * Builds the keep-all style base from its parameter set and computes its duration range, resetting
 * the working values and deriving the target length from the natural length of pictures and scaled
 * video.
 */
#include "style/fullreelstylesbase.h"

FullreelStylesBase::FullreelStylesBase(const StyleParameters& parameters)
    : globalEffects(parameters.globalEffects), transitions(parameters.transitions),
      transitionLength(parameters.transitionLength),
      speedRamp((parameters.switches & StyleParameters::kSpeedRamp) != 0), timeScale(parameters.timeScale),
      noEdits((parameters.switches & StyleParameters::kNoEdits) != 0)
{
    keepClipSpeed = (parameters.switches & StyleParameters::kKeepClipSpeed) != 0;
}

FullreelStylesBase::~FullreelStylesBase() = default;

void FullreelStylesBase::onInitialize() {}

// The host's lengths and counts are not checked: a failed call counts as 0.
void FullreelStylesBase::computeDurationRange(IKXAppInfo* info, float* min, float* max, float* defaultLength)
{
    // Reset here so each duration computation starts from the parameters, not from a previous
    // construction's working values.
    workingTimeScale = timeScale;
    musicLevel = kDefaultMusicLevel;
    musicLength = 0.0f;
    lengthFactors.clear();

    float video = 0.0f;
    float music = 0.0f;
    info->GetRefVideoDuration(&video);
    info->GetRefMusicDuration(&music);
    const UserPrefFlags flags = preferenceFlags(info);
    pictureCount = picturesWithoutExclusions(info);

    pictureDuration = kDefaultPictureDuration;
    // For example, 3 pictures of 4 s plus 60 s of video at time scale 0.5 give 42 s.
    const float natural = static_cast<float>(static_cast<double>(pictureCount) * pictureDuration +
                                             static_cast<double>(video) * workingTimeScale);
    naturalLength = natural;
    targetLength = limitDurations(natural, music, flags, min, max, defaultLength);
}
