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
    const float natural = static_cast<float>(static_cast<double>(pictureCount) * pictureDuration +
                                             static_cast<double>(video) * workingTimeScale);
    naturalLength = natural;
    targetLength = natural;

    if (!(flags & kPrefNoNaturalCap) && natural < *max)
        *max = natural;
    if (music > 0.0f && !(flags & kPrefMusicOption100) && music < *max)
        *max = music;
    if (*max < *min)
        *max = *min;

    const bool followMusic = music > 0.0f && (flags & (kPrefUserLength | kPrefNoNaturalCap));
    *defaultLength = followMusic ? music : natural;
    targetLength = *defaultLength;
    if (*defaultLength < *min)
        *defaultLength = *min;
    if (*defaultLength > *max)
        *defaultLength = *max;
}

UserPrefFlags FullreelStylesBase::preferenceFlags(IKXAppInfo* info)
{
    UserPrefFlags flags = 0;
    CComPtr<IUserPrefs> prefs;
    if (SUCCEEDED(queryHost(info, prefs)))
        prefs->getPreferenceFlags(&flags);
    return flags;
}

// A picture the user excluded (one exclusion or more) is not shown.
int FullreelStylesBase::picturesWithoutExclusions(IKXAppInfo* info)
{
    CComPtr<ISourceList> sources;
    if (FAILED(queryHost(info, sources)))
        return 0;
    LONG count = 0;
    sources->getSourceCount(KX_SOURCE_TYPE_IMAGE, &count);
    if (count < 0 || count > kMaxHostListLength)
        return 0;
    LONG excluded = 0;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IKXMediaSource> picture;
        LONG exclusions = 0;
        if (SUCCEEDED(sources->getSource(KX_SOURCE_TYPE_IMAGE, i, &picture)) && picture)
            picture->GetCountExclusions(&exclusions);
        if (exclusions >= 1)
            ++excluded;
    }
    return count - excluded;
}
