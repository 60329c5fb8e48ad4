// Value wrappers over the host's data processors. Copies share one host
// object; the host gets it back (position 1) once, when the last copy goes.
//
// "Get" operations fetch a new object from the module-wide factory when the
// wrapper is empty. When there is still no object they give the empty result
// stated at the operation, or throw HostObjectMissing, which fails the
// construction. "Raw" operations never fetch and give their empty result.
//
// Counts from the host are trusted only between 0 and kMaxHostListLength: a
// negative or larger count gives an empty list or name, and a count of media
// or pictures 0. Names are always
// terminated within the length the host announced.
#pragma once

#include "hostapi/hostinterfaces.h"
#include "platform/comptr.h"
#include "utils/errors.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

constexpr int kMaxHostListLength = 1 << 20;

// Hands an object back to the host; the deleter of every wrapper.
void releaseHostObject(HostObject* object);

// The module-wide factory holder: adopts the handle (releasing the factory held
// before when nothing else holds it); null empties it.
void setInterfaceFactory(IKXInterfaceObjectFactory* factory);
IKXInterfaceObjectFactory* interfaceFactory();

template <class Host>
class HostRef {
public:
    // Adopts one owned object; the object held before is released. Null empties.
    void reset(Host* object)
    {
        if (object)
            object_.reset(object, releaseHostObject);
        else
            object_.reset();
    }
    Host* raw() const { return object_.get(); }

private:
    boost::shared_ptr<Host> object_;
};

// A wrapper whose empty state is filled from the factory.
template <class Host>
class FetchingHostRef : public HostRef<Host> {
public:
    // Without a factory nothing happens.
    void fetch();
    // Fetches when empty; may still be null.
    Host* get()
    {
        if (!this->raw())
            fetch();
        return this->raw();
    }

protected:
    Host& require(const char* operation)
    {
        if (Host* object = get())
            return *object;
        throw HostObjectMissing(operation);
    }
};

class SliceRef : public FetchingHostRef<ISlice> {
public:
    static SliceRef fromRaw(ISlice* slice);

    // -1 when no object results.
    double endTime();
    double startTime();
    std::vector<uint16_t> shortList();
    std::vector<float> featureList(int index);
    std::vector<float> features();
    void setQueryParam1(float value);
    void setQueryParam2(float value);
    void setQueryParam3(float value);
    void setTimeRange(float start, float end);
};

class TimedDataRef : public FetchingHostRef<ITimedData> {
public:
    static TimedDataRef fromRaw(ITimedData* series);

    // 0 when no object results.
    float valueAt(float time);
    std::vector<float> times() const;
    std::vector<float> values() const;
    // (time, value) of every sample, read one by one.
    std::vector<FloatPair> samples() const;
};

class AudioInfoRef : public HostRef<IAudioInfo> {
public:
    static AudioInfoRef fromRaw(IAudioInfo* info);

    // Each (0, 0) when empty.
    FloatPair timePair1() const;
    FloatPair timePair2() const;
    FloatPair timePair3() const;
    FloatPair timePair4() const;
    FloatPair timePair5() const;
    FloatPair timePair6() const;

private:
    FloatPair timePair(void (IAudioInfo::*read)(float*, float*)) const;
};

class VideoDataRef : public FetchingHostRef<IVideoData> {
public:
    int selectSource(int index);
    int sourceCount();
    int imageCount();
    std::string sourceName() const;
    std::vector<SliceRef> slices() const;
    std::vector<float> shotBoundaries() const;
    // Of all the videos, not of the current medium.
    float totalDuration();
    int sourceId();
    bool isVideoSource(int index);
    std::vector<FloatPair> highlights() const;
    std::vector<FloatPair> usableRanges() const;
    float sourceStart();
    float sourceEnd();
    void beginProduction();
};

class MusicDataRef : public FetchingHostRef<IMusicData> {
public:
    float duration();
    void setDuration(float length);
    int selectSection(int index);
    int sectionCount();
    int sectionTag();
    std::string sectionName(int index) const;
    TimedDataRef tempoCurve(float start, float end) const;
    TimedDataRef cutCandidates(float start, float end) const;
    TimedDataRef intensity(float start, float end) const;
    TimedDataRef eventSeries(float start, float end) const;
    AudioInfoRef sectionAudioInfo() const;
    std::pair<int16_t, int16_t> sectionLevels(int index) const;
    void setLevel(float level);
    void applyOption10();
    void applyOption20();
    void applyOption100();

private:
    TimedDataRef series(void (IMusicData::*read)(float, float, ITimedData**), float start, float end) const;
};

// Asks the media data for one handle, which the wrapper adopts (a zero handle
// leaves it empty).
template <class Host>
HRESULT adoptHandle(IKXMediaData* mediaData, HRESULT (IKXMediaData::*get)(uintptr_t*), HostRef<Host>& wrapper)
{
    uintptr_t handle = 0;
    const HRESULT hr = (mediaData->*get)(&handle);
    if (SUCCEEDED(hr))
        wrapper.reset(hostObject<Host>(handle));
    return hr;
}

// Adopts one handle of the application's media data; the wrapper stays as it
// was when either call fails or gives nothing.
template <class Host>
void adoptFromMediaData(IKXAppInfo* appInfo, HRESULT (IKXMediaData::*get)(uintptr_t*), HostRef<Host>& wrapper)
{
    CComPtr<IKXMediaData> mediaData;
    if (appInfo && SUCCEEDED(appInfo->GetMediaData(&mediaData)) && mediaData)
        adoptHandle(mediaData.p, get, wrapper);
}

// The application's video data processor; empty when the host gives none (a
// "get" operation then asks the factory).
VideoDataRef wrapHostObject(IKXAppInfo* appInfo);
