// Preparation of a construction: the host's preferences, its data processors,
// the random seed and the production's length.
#include "style/stylebase.h"

#include "platform/crand.h"

#include <cmath>

namespace {

// The shuffle level a host that does not write it leaves: below 0.
constexpr double kShuffleNotWritten = -11.0;
// The host's way of saying "keep the level you have".
constexpr double kShuffleUnchanged = -1.0;

} // namespace

HRESULT StyleBase::readUserPrefs()
{
    CComPtr<IUserPrefs> prefs;
    HRESULT hr = queryHost(appInfo, prefs);
    if (FAILED(hr))
        return hr;
    UserPrefFlags flags = 0;
    hr = prefs->getPreferenceFlags(&flags);
    if (FAILED(hr))
        return hr;
    prefFlags = flags;
    if (prefFlags & kPrefShuffleGiven) {
        double level = kShuffleNotWritten;
        hr = prefs->getShuffleLevel(&level);
        if (FAILED(hr))
            return hr;
        // applyShuffle clamps to [0, 1].
        if (level != kShuffleUnchanged)
            applyShuffle(static_cast<float>(level));
    }
    return S_OK;
}

HRESULT StyleBase::updateDurations()
{
    minDuration = kMinDuration;
    maxDuration = kMaxDuration;
    computeDurationRange(appInfo, &minDuration, &maxDuration, &defaultDuration);
    return S_OK;
}

HRESULT StyleBase::prepareConstruction(IKXAppInfo* info)
{
    appInfo = info;
    CComPtr<IKXMediaData> mediaData;
    HRESULT hr = appInfo->GetMediaData(&mediaData);
    if (FAILED(hr))
        return hr;
    // Without media data there are no data processors to build from.
    if (!mediaData)
        return E_FAIL;
    hr = adoptDataProcessors(mediaData);
    if (FAILED(hr))
        return hr;

    CComPtr<IUserPrefs> prefs;
    hr = queryHost(appInfo, prefs);
    if (FAILED(hr))
        return hr;
    UINT hostSeed = 0;
    hr = prefs->getRandomSeed(&hostSeed);
    if (FAILED(hr))
        return hr;
    seedRandomGenerator(hostSeed);
    try {
        handLengthToMusic(productionLength(prefs));
    } catch (const HostObjectMissing&) {
        return E_FAIL;
    }
    readUserPrefs();
    return S_OK;
}

// All three handles or none: a failing call hands back the ones received
// before it and leaves the style's processors as they were.
HRESULT StyleBase::adoptDataProcessors(IKXMediaData* mediaData)
{
    MusicDataRef music;
    HRESULT hr = adoptHandle(mediaData, &IKXMediaData::GetMusicDPHandle, music);
    if (FAILED(hr))
        return hr;
    VideoDataRef video;
    hr = adoptHandle(mediaData, &IKXMediaData::GetVideoDPHandle, video);
    if (FAILED(hr))
        return hr;
    uintptr_t factory = 0;
    hr = mediaData->GetInterfaceObjectFactory(&factory);
    if (FAILED(hr))
        return hr;
    musicData = music;
    videoData = video;
    setInterfaceFactory(hostObject<IKXInterfaceObjectFactory>(factory));
    return S_OK;
}

// Productions repeat for a host seed: the seed is reduced to 0..999 and spread
// over the generator's seed range.
void StyleBase::seedRandomGenerator(UINT hostSeed)
{
    randomSeed = hostSeed % 1000u;
    crt::srand(randomSeed * 1000000u % 65535u);
}

// The user's length when the user chose one, within the range of the last
// UpdateStyleData; otherwise the default length.
float StyleBase::productionLength(IUserPrefs* prefs)
{
    float min = 0.0f;
    float max = 0.0f;
    float length = 0.0f;
    GetDurations(&min, &max, &length);
    float userLength = 0.0f;
    const HRESULT hr = prefs->getUserLength(&userLength);
    if (!(prefFlags & kPrefUserLength) || FAILED(hr) || std::isnan(userLength))
        return length;
    if (userLength < min)
        userLength = min;
    if (userLength > max)
        userLength = max;
    return userLength;
}

// The production's length lives in the music data processor from here on.
void StyleBase::handLengthToMusic(float length)
{
    if (musicData.sectionCount() >= 1)
        musicData.setDuration(length);
    else
        musicData.raw()->setDurationWithoutSections(length);
}

HRESULT StyleBase::GetShuffle(double* pShuffle)
{
    if (!pShuffle)
        return E_POINTER;
    *pShuffle = shuffleLevel;
    return S_OK;
}
