/*
 * Wraps host data-processor objects in shared-ownership values that hand each object back to the
 * host through releaseHostObject when the last copy goes. A module-wide factory holder, set by
 * setInterfaceFactory, lets fetching wrappers create a new object when they are empty; get and
 * require fetch, while operations that read raw never do. List and name reads go through readList
 * and readName, which ask the host for a count, reject counts outside 1..kMaxHostListLength, and
 * let the host fill a buffer of that size. Series, audio-info and slice handles that the host
 * returns are adopted into their own wrappers through fromRaw.
 */
#include "hostapi/hostrefs.h"

#include <cstring>

namespace {

// Made at load, released at unload with the module's other statics.
boost::shared_ptr<IKXInterfaceObjectFactory> factoryHolder;

// Declared only; each host type that FetchingHostRef::fetch supports has a specialization below
// that names its factory method.
template <class Host>
Host* newFromFactory(IKXInterfaceObjectFactory& factory);

template <>
IVideoData* newFromFactory<IVideoData>(IKXInterfaceObjectFactory& factory)
{
    return factory.newVideoData();
}

template <>
IMusicData* newFromFactory<IMusicData>(IKXInterfaceObjectFactory& factory)
{
    return factory.newMusicData();
}

template <>
ISlice* newFromFactory<ISlice>(IKXInterfaceObjectFactory& factory)
{
    return factory.newSlice();
}

template <>
ITimedData* newFromFactory<ITimedData>(IKXInterfaceObjectFactory& factory)
{
    return factory.newTimedData();
}

// Zero also fails, so a count of 0 takes the same empty path as a negative or oversized one.
bool isSaneCount(int count)
{
    return count > 0 && count <= kMaxHostListLength;
}

// Asks the count, lets the host fill a zeroed buffer of that many elements.
template <class T, class Fill>
std::vector<T> readList(int count, Fill fill)
{
    if (!isSaneCount(count))
        return {};
    // The buffer starts value-initialized, so elements the host does not write stay zero.
    std::vector<T> buffer(static_cast<size_t>(count));
    fill(buffer.data());
    return buffer;
}

// The host fills length + 1 bytes; the name ends at the first NUL within them.
template <class Fill>
std::string readName(int length, Fill fill)
{
    if (!isSaneCount(length))
        return {};
    // Example: length 5 gives 6 zeroed bytes; if the host writes "ab" and its NUL, the result is
    // "ab".
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    fill(buffer.data());
    // Forces a terminator even if the host wrote all length + 1 bytes, so strlen stays inside the
    // buffer.
    buffer.back() = '\0';
    return std::string(buffer.data(), std::strlen(buffer.data()));
}

std::vector<FloatPair> toPairs(const std::vector<_KX_TIME_RANGE>& ranges)
{
    std::vector<FloatPair> pairs;
    pairs.reserve(ranges.size());
    for (const _KX_TIME_RANGE& range : ranges)
        pairs.emplace_back(range.ctStart, range.ctEnd);
    return pairs;
}

} // namespace

// Tolerates null, so it can serve as a deleter for any wrapper state.
void releaseHostObject(HostObject* object)
{
    if (object)
        object->release();
}

void setInterfaceFactory(IKXInterfaceObjectFactory* factory)
{
    // The factory gets the same deleter as the wrappers, so the host's release runs when the
    // holder is reset or destroyed at unload.
    if (factory)
        factoryHolder.reset(factory, releaseHostObject);
    else
        factoryHolder.reset();
}

IKXInterfaceObjectFactory* interfaceFactory()
{
    return factoryHolder.get();
}

// Without a factory the wrapper keeps its state; if the factory gives null, reset empties the
// wrapper.
template <class Host>
void FetchingHostRef<Host>::fetch()
{
    if (IKXInterfaceObjectFactory* factory = interfaceFactory())
        this->reset(newFromFactory<Host>(*factory));
}

// fetch is defined only in this file, so these four instantiations are what other files link
// against.
template class FetchingHostRef<IVideoData>;
template class FetchingHostRef<IMusicData>;
template class FetchingHostRef<ISlice>;
template class FetchingHostRef<ITimedData>;

// ---------------------------------------------------------------------------

SliceRef SliceRef::fromRaw(ISlice* slice)
{
    // Adopts without fetching; a null slice gives an empty wrapper that fetches from the factory
    // on its first get.
    SliceRef ref;
    ref.reset(slice);
    return ref;
}

double SliceRef::endTime()
{
    ISlice* slice = get();
    // get fetches when empty, so -1 appears only when there is still no object after that.
    return slice ? slice->endTime() : -1.0;
}

double SliceRef::startTime()
{
    ISlice* slice = get();
    return slice ? slice->startTime() : -1.0;
}

std::vector<uint16_t> SliceRef::shortList()
{
    // require throws HostObjectMissing instead of giving an empty list.
    ISlice& slice = require("SliceRef::shortList");
    return readList<uint16_t>(slice.shortListCount(), [&](uint16_t* values) { slice.getShortList(values); });
}

std::vector<float> SliceRef::featureList(int index)
{
    ISlice& slice = require("SliceRef::featureList");
    // The same index goes to the count and to the fill, so the buffer matches that one list.
    return readList<float>(slice.featureListCount(index),
                           [&](float* values) { slice.getFeatureList(index, values); });
}

std::vector<float> SliceRef::features()
{
    ISlice& slice = require("SliceRef::features");
    return readList<float>(slice.featureCount(), [&](float* values) { slice.getFeatures(values); });
}

void SliceRef::setQueryParam1(float value)
{
    // Each setter throws when no object results, so nothing is silently dropped.
    require("SliceRef::setQueryParam1").setQueryParam1(value);
}

void SliceRef::setQueryParam2(float value)
{
    require("SliceRef::setQueryParam2").setQueryParam2(value);
}

void SliceRef::setQueryParam3(float value)
{
    require("SliceRef::setQueryParam3").setQueryParam3(value);
}

void SliceRef::setTimeRange(float start, float end)
{
    require("SliceRef::setTimeRange").setTimeRange(start, end);
}

// ---------------------------------------------------------------------------

TimedDataRef TimedDataRef::fromRaw(ITimedData* series)
{
    TimedDataRef ref;
    ref.reset(series);
    return ref;
}

float TimedDataRef::valueAt(float time)
{
    // Unlike the const readers below, valueAt uses get and may fetch a new series.
    ITimedData* series = get();
    return series ? series->valueAt(time) : 0.0f;
}

std::vector<float> TimedDataRef::times() const
{
    // raw never fetches, so an empty wrapper gives an empty list here.
    ITimedData* series = raw();
    if (!series)
        return {};
    return readList<float>(series->sampleCount(), [&](float* times) { series->getTimes(times); });
}

std::vector<float> TimedDataRef::values() const
{
    ITimedData* series = raw();
    if (!series)
        return {};
    return readList<float>(series->sampleCount(), [&](float* values) { series->getValues(values); });
}

std::vector<FloatPair> TimedDataRef::samples() const
{
    ITimedData* series = raw();
    if (!series)
        return {};
    const int count = series->sampleCount();
    if (!isSaneCount(count))
        return {};
    // Pre-filled with (0, 0) so any sample slot the host leaves unwritten reads as zero.
    std::vector<FloatPair> samples(static_cast<size_t>(count), FloatPair(0.0f, 0.0f));
    for (int i = 0; i < count; ++i)
        series->sample(i, &samples[static_cast<size_t>(i)].first, &samples[static_cast<size_t>(i)].second);
    return samples;
}

// ---------------------------------------------------------------------------

AudioInfoRef AudioInfoRef::fromRaw(IAudioInfo* info)
{
    AudioInfoRef ref;
    ref.reset(info);
    return ref;
}

// The pointer to member lets all six getters share this one null check and the (0, 0) default.
FloatPair AudioInfoRef::timePair(void (IAudioInfo::*read)(float*, float*)) const
{
    FloatPair pair(0.0f, 0.0f);
    if (IAudioInfo* info = raw())
        (info->*read)(&pair.first, &pair.second);
    return pair;
}

FloatPair AudioInfoRef::timePair1() const
{
    return timePair(&IAudioInfo::timePair1);
}

FloatPair AudioInfoRef::timePair2() const
{
    return timePair(&IAudioInfo::timePair2);
}

FloatPair AudioInfoRef::timePair3() const
{
    return timePair(&IAudioInfo::timePair3);
}

FloatPair AudioInfoRef::timePair4() const
{
    return timePair(&IAudioInfo::timePair4);
}

FloatPair AudioInfoRef::timePair5() const
{
    return timePair(&IAudioInfo::timePair5);
}

FloatPair AudioInfoRef::timePair6() const
{
    return timePair(&IAudioInfo::timePair6);
}

// ---------------------------------------------------------------------------

int VideoDataRef::selectSource(int index)
{
    // The host's result is returned unchanged; no range check is applied to index or result.
    return require("VideoDataRef::selectSource").selectSource(index);
}

int VideoDataRef::sourceCount()
{
    const int count = require("VideoDataRef::sourceCount").sourceCount();
    // Example: a host count of -3 or of kMaxHostListLength + 1 returns 0.
    return isSaneCount(count) ? count : 0;
}

int VideoDataRef::imageCount()
{
    const int count = require("VideoDataRef::imageCount").imageCount();
    return isSaneCount(count) ? count : 0;
}

std::string VideoDataRef::sourceName() const
{
    IVideoData* video = raw();
    if (!video)
        return {};
    // Gives an empty string when the host announces a length outside the accepted range.
    return readName(video->sourceNameLength(), [&](char* buffer) { video->getSourceName(buffer); });
}

std::vector<SliceRef> VideoDataRef::slices() const
{
    IVideoData* video = raw();
    if (!video)
        return {};
    std::vector<ISlice*> handles =
        readList<ISlice*>(video->sliceCount(), [&](ISlice** buffer) { video->getSlices(buffer); });
    // A slot the host left null holds no slice; an empty wrapper in the list
    // would fetch a query slice from the factory on its first use.
    std::vector<SliceRef> slices;
    // Each non-null handle is adopted by its own SliceRef and is released when that slice's last
    // copy goes.
    for (ISlice* handle : handles)
        if (handle)
            slices.push_back(SliceRef::fromRaw(handle));
    return slices;
}

std::vector<float> VideoDataRef::shotBoundaries() const
{
    IVideoData* video = raw();
    if (!video)
        return {};
    return readList<float>(video->shotBoundaryCount(), [&](float* times) { video->getShotBoundaries(times); });
}

float VideoDataRef::totalDuration()
{
    return require("VideoDataRef::totalDuration").totalDuration();
}

int VideoDataRef::sourceId()
{
    return require("VideoDataRef::sourceId").sourceId();
}

bool VideoDataRef::isVideoSource(int index)
{
    return require("VideoDataRef::isVideoSource").isVideoSource(index);
}

std::vector<FloatPair> VideoDataRef::highlights() const
{
    IVideoData* video = raw();
    if (!video)
        return {};
    // Host ranges are read as _KX_TIME_RANGE records and turned into (ctStart, ctEnd) pairs.
    return toPairs(readList<_KX_TIME_RANGE>(video->highlightCount(),
                                            [&](_KX_TIME_RANGE* ranges) { video->getHighlights(ranges); }));
}

std::vector<FloatPair> VideoDataRef::usableRanges() const
{
    IVideoData* video = raw();
    if (!video)
        return {};
    return toPairs(readList<_KX_TIME_RANGE>(video->usableRangeCount(),
                                            [&](_KX_TIME_RANGE* ranges) { video->getUsableRanges(ranges); }));
}

float VideoDataRef::sourceStart()
{
    return require("VideoDataRef::sourceStart").sourceStart();
}

float VideoDataRef::sourceEnd()
{
    return require("VideoDataRef::sourceEnd").sourceEnd();
}

void VideoDataRef::beginProduction()
{
    require("VideoDataRef::beginProduction").beginProduction();
}

VideoDataRef wrapHostObject(IKXAppInfo* appInfo)
{
    VideoDataRef video;
    // When appInfo is null or either host call fails, the wrapper stays empty.
    adoptFromMediaData(appInfo, &IKXMediaData::GetVideoDPHandle, video);
    return video;
}

// ---------------------------------------------------------------------------

float MusicDataRef::duration()
{
    return require("MusicDataRef::duration").duration();
}

void MusicDataRef::setDuration(float length)
{
    require("MusicDataRef::setDuration").setDuration(length);
}

int MusicDataRef::selectSection(int index)
{
    return require("MusicDataRef::selectSection").selectSection(index);
}

int MusicDataRef::sectionCount()
{
    // Returned as the host gives it, without the range clamp that the VideoDataRef counts apply.
    return require("MusicDataRef::sectionCount").sectionCount();
}

int MusicDataRef::sectionTag()
{
    return require("MusicDataRef::sectionTag").sectionTag();
}

std::string MusicDataRef::sectionName(int index) const
{
    IMusicData* music = raw();
    if (!music)
        return {};
    // The same index selects both the announced length and the name the host writes.
    return readName(music->sectionNameLength(index), [&](char* buffer) { music->getSectionName(index, buffer); });
}

TimedDataRef MusicDataRef::series(void (IMusicData::*read)(float, float, ITimedData**), float start,
                                  float end) const
{
    // Stays null when the wrapper is empty or the host writes nothing; the TimedDataRef that
    // results then fetches from the factory on its first get.
    ITimedData* series = nullptr;
    if (IMusicData* music = raw())
        (music->*read)(start, end, &series);
    return TimedDataRef::fromRaw(series);
}

TimedDataRef MusicDataRef::tempoCurve(float start, float end) const
{
    return series(&IMusicData::tempoCurve, start, end);
}

TimedDataRef MusicDataRef::cutCandidates(float start, float end) const
{
    return series(&IMusicData::cutCandidates, start, end);
}

TimedDataRef MusicDataRef::intensity(float start, float end) const
{
    return series(&IMusicData::intensity, start, end);
}

TimedDataRef MusicDataRef::eventSeries(float start, float end) const
{
    return series(&IMusicData::eventSeries, start, end);
}

AudioInfoRef MusicDataRef::sectionAudioInfo() const
{
    // AudioInfoRef does not fetch, so a null here gives a wrapper that stays empty and reads (0,
    // 0).
    IAudioInfo* info = nullptr;
    if (IMusicData* music = raw())
        music->sectionAudioInfo(&info);
    return AudioInfoRef::fromRaw(info);
}

std::pair<int16_t, int16_t> MusicDataRef::sectionLevels(int index) const
{
    // Both levels stay 0 when there is no music object.
    std::pair<int16_t, int16_t> levels(0, 0);
    if (IMusicData* music = raw())
        music->sectionLevels(index, &levels.first, &levels.second);
    return levels;
}

void MusicDataRef::setLevel(float level)
{
    // Like the other setters, this throws HostObjectMissing when no object results.
    require("MusicDataRef::setLevel").setLevel(level);
}

void MusicDataRef::applyOption10()
{
    require("MusicDataRef::applyOption10").applyOption10();
}

void MusicDataRef::applyOption20()
{
    require("MusicDataRef::applyOption20").applyOption20();
}

void MusicDataRef::applyOption100()
{
    require("MusicDataRef::applyOption100").applyOption100();
}
