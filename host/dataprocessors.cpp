#include "host/dataprocessors.h"

namespace {

std::vector<_KX_TIME_RANGE> toRecords(const std::vector<TimeSpan>& ranges)
{
    std::vector<_KX_TIME_RANGE> records;
    for (const TimeSpan& range : ranges)
        records.push_back({range.start, range.end});
    return records;
}

int countOf(size_t size)
{
    return static_cast<int>(size);
}

bool isNullObject(const std::optional<Fault>& fault)
{
    return fault && fault->kind == Fault::Kind::NullObject;
}

// The samples of a series that lie in [start, end].
std::vector<Sample> samplesWithin(const std::vector<Sample>& samples, float start, float end)
{
    std::vector<Sample> within;
    for (const Sample& sample : samples)
        if (sample.time >= start && sample.time <= end)
            within.push_back(sample);
    return within;
}

} // namespace

// ---------------------------------------------------------------------------

VideoData::VideoData(HostState& state)
    : HandedOutObject(state, "IVideoData"), current_(state.project().media.empty() ? -1 : 0)
{
}

const Medium* VideoData::current() const
{
    const std::vector<Medium>& media = state_.project().media;
    return current_ >= 0 && current_ < countOf(media.size()) ? &media[static_cast<size_t>(current_)] : nullptr;
}

// What the current medium gives, or an empty value when none is current.
template <class Read>
auto VideoData::ofCurrent(Read read) const -> decltype(read(std::declval<const Medium&>()))
{
    const Medium* medium = current();
    return medium ? read(*medium) : decltype(read(*medium))();
}

int VideoData::selectSource(int index)
{
    enter("IVideoData::selectSource", callArguments(index));
    current_ = index >= 0 && index < countOf(state_.project().media.size()) ? index : -1;
    return current_;
}

int VideoData::sourceCount()
{
    return reportCount("IVideoData::sourceCount", "()", countOf(state_.project().media.size()));
}

int VideoData::imageCount()
{
    return reportCount("IVideoData::imageCount", "()", state_.project().pictureCount());
}

int VideoData::sourceNameLength()
{
    return reportCount("IVideoData::sourceNameLength", "()",
                       countOf(ofCurrent([](const Medium& m) { return m.file; }).size()));
}

void VideoData::getSourceName(char* buffer)
{
    enter("IVideoData::getSourceName", "()");
    writeName("IVideoData::getSourceName", "IVideoData::sourceNameLength()",
              ofCurrent([](const Medium& m) { return m.file; }), buffer);
}

int VideoData::sliceCount()
{
    return reportCount("IVideoData::sliceCount", "()",
                       countOf(ofCurrent([](const Medium& m) { return m.slices.size(); })));
}

void VideoData::getSlices(ISlice** slices)
{
    std::optional<Fault> fault = enter("IVideoData::getSlices", "()");
    const Medium* medium = current();
    if (!medium || !checkBuffer(slices, "IVideoData::getSlices"))
        return;
    size_t count = fillCount("IVideoData::sliceCount()", medium->slices.size());
    for (size_t i = 0; i < count; ++i)
        slices[i] = isNullObject(fault) ? nullptr : &state_.create<Slice>(medium->slices[i]);
}

int VideoData::shotBoundaryCount()
{
    return reportCount("IVideoData::shotBoundaryCount", "()",
                       countOf(ofCurrent([](const Medium& m) { return m.shots.size(); })));
}

void VideoData::getShotBoundaries(float* times)
{
    enter("IVideoData::getShotBoundaries", "()");
    writeList("IVideoData::getShotBoundaries", "IVideoData::shotBoundaryCount()",
              ofCurrent([](const Medium& m) { return m.shots; }), times);
}

float VideoData::totalDuration()
{
    enter("IVideoData::totalDuration", "()");
    return ofCurrent([](const Medium& m) { return m.duration; });
}

int VideoData::sourceId()
{
    enter("IVideoData::sourceId", "()");
    const Medium* medium = current();
    return medium ? medium->id : -1;
}

bool VideoData::isVideoSource(int index)
{
    enter("IVideoData::isVideoSource", callArguments(index));
    const std::vector<Medium>& media = state_.project().media;
    return index >= 0 && index < countOf(media.size()) && media[static_cast<size_t>(index)].isVideo();
}

int VideoData::highlightCount()
{
    return reportCount("IVideoData::highlightCount", "()",
                       countOf(ofCurrent([](const Medium& m) { return m.highlights.size(); })));
}

void VideoData::getHighlights(_KX_TIME_RANGE* ranges)
{
    enter("IVideoData::getHighlights", "()");
    writeList("IVideoData::getHighlights", "IVideoData::highlightCount()",
              toRecords(ofCurrent([](const Medium& m) { return m.highlights; })), ranges);
}

int VideoData::usableRangeCount()
{
    return reportCount("IVideoData::usableRangeCount", "()",
                       countOf(ofCurrent([](const Medium& m) { return m.usable.size(); })));
}

void VideoData::getUsableRanges(_KX_TIME_RANGE* ranges)
{
    enter("IVideoData::getUsableRanges", "()");
    writeList("IVideoData::getUsableRanges", "IVideoData::usableRangeCount()",
              toRecords(ofCurrent([](const Medium& m) { return m.usable; })), ranges);
}

float VideoData::sourceStart()
{
    enter("IVideoData::sourceStart", "()");
    return ofCurrent([](const Medium& m) { return m.start; });
}

float VideoData::sourceEnd()
{
    enter("IVideoData::sourceEnd", "()");
    return ofCurrent([](const Medium& m) { return m.end; });
}

void VideoData::beginProduction()
{
    enter("IVideoData::beginProduction", "()");
    current_ = state_.project().media.empty() ? -1 : 0;
}

// ---------------------------------------------------------------------------

MusicData::MusicData(HostState& state)
    : HandedOutObject(state, "IMusicData"), current_(state.project().music.sections.empty() ? -1 : 0)
{
}

const MusicSection* MusicData::section(int index) const
{
    const std::vector<MusicSection>& sections = state_.project().music.sections;
    return index >= 0 && index < countOf(sections.size()) ? &sections[static_cast<size_t>(index)] : nullptr;
}

float MusicData::duration()
{
    enter("IMusicData::duration", "()");
    return state_.musicLength;
}

void MusicData::setDuration(float length)
{
    enter("IMusicData::setDuration", callArguments(length));
    state_.musicLength = length;
}

int MusicData::selectSection(int index)
{
    enter("IMusicData::selectSection", callArguments(index));
    current_ = section(index) ? index : -1;
    return current_;
}

int MusicData::sectionCount()
{
    return reportCount("IMusicData::sectionCount", "()", countOf(state_.project().music.sections.size()));
}

int MusicData::sectionTag()
{
    enter("IMusicData::sectionTag", "()");
    const MusicSection* selected = section(current_);
    return selected ? selected->tag : 0;
}

int MusicData::sectionNameLength(int index)
{
    const MusicSection* named = section(index);
    return reportCount("IMusicData::sectionNameLength", callArguments(index),
                       named ? countOf(named->name.size()) : 0);
}

void MusicData::getSectionName(int index, char* buffer)
{
    enter("IMusicData::getSectionName", callArguments(index));
    const MusicSection* named = section(index);
    writeName("IMusicData::getSectionName", "IMusicData::sectionNameLength" + callArguments(index),
              named ? named->name : std::string(), buffer);
}

void MusicData::handOutSeries(const char* call, const std::vector<Sample>& samples, float start, float end,
                              ITimedData** series)
{
    std::optional<Fault> fault = enter(call, callArguments(start, end));
    if (!checkBuffer(series, call))
        return;
    *series = isNullObject(fault) ? nullptr : &state_.create<TimedData>(samplesWithin(samples, start, end));
}

void MusicData::tempoCurve(float start, float end, ITimedData** series)
{
    handOutSeries("IMusicData::tempoCurve", state_.project().music.tempo, start, end, series);
}

void MusicData::cutCandidates(float start, float end, ITimedData** series)
{
    handOutSeries("IMusicData::cutCandidates", state_.project().music.cutCandidates, start, end, series);
}

void MusicData::eventSeries(float start, float end, ITimedData** series)
{
    handOutSeries("IMusicData::eventSeries", state_.project().music.events, start, end, series);
}

void MusicData::intensity(float start, float end, ITimedData** series)
{
    handOutSeries("IMusicData::intensity", state_.project().music.intensity, start, end, series);
}

void MusicData::sectionAudioInfo(IAudioInfo** info)
{
    std::optional<Fault> fault = enter("IMusicData::sectionAudioInfo", "()");
    if (!checkBuffer(info, "IMusicData::sectionAudioInfo"))
        return;
    const MusicSection* selected = section(current_);
    *info = isNullObject(fault) || !selected ? nullptr : &state_.create<AudioInfo>(*selected);
}

void MusicData::sectionLevels(int index, int16_t* low, int16_t* high)
{
    enter("IMusicData::sectionLevels", callArguments(index));
    if (!checkBuffer(low, "IMusicData::sectionLevels") || !checkBuffer(high, "IMusicData::sectionLevels"))
        return;
    const MusicSection* levelled = section(index);
    *low = levelled ? levelled->low : 0;
    *high = levelled ? levelled->high : 0;
}

void MusicData::setLevel(float level)
{
    enter("IMusicData::setLevel", callArguments(level));
}

void MusicData::applyOption10()
{
    enter("IMusicData::applyOption10", "()");
}

void MusicData::applyOption20()
{
    enter("IMusicData::applyOption20", "()");
}

void MusicData::applyOption100()
{
    enter("IMusicData::applyOption100", "()");
}

void MusicData::setDurationWithoutSections(float length)
{
    enter("IMusicData::setDurationWithoutSections", callArguments(length));
    state_.musicLength = length;
}

// ---------------------------------------------------------------------------

TimedData::TimedData(HostState& state, std::vector<Sample> samples)
    : HandedOutObject(state, "ITimedData"), samples_(std::move(samples))
{
}

// Linear between samples, the first or last value outside them, 0 without any.
float TimedData::valueAt(float time)
{
    enter("ITimedData::valueAt", callArguments(time));
    if (samples_.empty())
        return 0;
    if (!(time > samples_.front().time))
        return samples_.front().value;
    if (time >= samples_.back().time)
        return samples_.back().value;
    auto after = std::upper_bound(samples_.begin(), samples_.end(), time,
                                  [](float t, const Sample& sample) { return t < sample.time; });
    const Sample& before = *(after - 1);
    return before.value + (after->value - before.value) * ((time - before.time) / (after->time - before.time));
}

void TimedData::sample(int index, float* time, float* value)
{
    enter("ITimedData::sample", callArguments(index));
    if (!checkBuffer(time, "ITimedData::sample") || !checkBuffer(value, "ITimedData::sample"))
        return;
    bool inside = index >= 0 && index < countOf(samples_.size());
    *time = inside ? samples_[static_cast<size_t>(index)].time : 0.0f;
    *value = inside ? samples_[static_cast<size_t>(index)].value : 0.0f;
}

int TimedData::sampleCount()
{
    return reportCount("ITimedData::sampleCount", "()", countOf(samples_.size()));
}

std::vector<float> TimedData::column(float Sample::*member) const
{
    std::vector<float> column;
    for (const Sample& sample : samples_)
        column.push_back(sample.*member);
    return column;
}

void TimedData::getTimes(float* times)
{
    enter("ITimedData::getTimes", "()");
    writeList("ITimedData::getTimes", "ITimedData::sampleCount()", column(&Sample::time), times);
}

void TimedData::getValues(float* values)
{
    enter("ITimedData::getValues", "()");
    writeList("ITimedData::getValues", "ITimedData::sampleCount()", column(&Sample::value), values);
}

// ---------------------------------------------------------------------------

Slice::Slice(HostState& state, SliceData data) : HandedOutObject(state, "ISlice"), data_(std::move(data)), query_(false)
{
}

Slice::Slice(HostState& state) : HandedOutObject(state, "ISlice"), query_(true)
{
    data_.start = -1;
    data_.end = -1;
}

double Slice::endTime()
{
    enter("ISlice::endTime", "()");
    return data_.end;
}

double Slice::startTime()
{
    enter("ISlice::startTime", "()");
    return data_.start;
}

int Slice::shortListCount()
{
    return reportCount("ISlice::shortListCount", "()", countOf(data_.signature.size()));
}

void Slice::getShortList(uint16_t* values)
{
    enter("ISlice::getShortList", "()");
    writeList("ISlice::getShortList", "ISlice::shortListCount()", data_.signature, values);
}

std::vector<float> Slice::featureList(int index) const
{
    bool inside = index >= 0 && index < countOf(data_.featureLists.size());
    return inside ? data_.featureLists[static_cast<size_t>(index)] : std::vector<float>();
}

int Slice::featureListCount(int index)
{
    return reportCount("ISlice::featureListCount", callArguments(index), countOf(featureList(index).size()));
}

std::vector<float> Slice::features() const
{
    return query_ ? std::vector<float>(queryParams_, queryParams_ + 3) : data_.features;
}

int Slice::featureCount()
{
    return reportCount("ISlice::featureCount", "()", countOf(features().size()));
}

void Slice::getFeatureList(int index, float* values)
{
    enter("ISlice::getFeatureList", callArguments(index));
    writeList("ISlice::getFeatureList", "ISlice::featureListCount" + callArguments(index), featureList(index), values);
}

void Slice::getFeatures(float* values)
{
    enter("ISlice::getFeatures", "()");
    writeList("ISlice::getFeatures", "ISlice::featureCount()", features(), values);
}

void Slice::setQueryParam1(float value)
{
    enter("ISlice::setQueryParam1", callArguments(value));
    queryParams_[0] = value;
}

void Slice::setQueryParam2(float value)
{
    enter("ISlice::setQueryParam2", callArguments(value));
    queryParams_[1] = value;
}

void Slice::setQueryParam3(float value)
{
    enter("ISlice::setQueryParam3", callArguments(value));
    queryParams_[2] = value;
}

void Slice::setTimeRange(float start, float end)
{
    enter("ISlice::setTimeRange", callArguments(start, end));
    data_.start = start;
    data_.end = end;
}

// ---------------------------------------------------------------------------

AudioInfo::AudioInfo(HostState& state, const MusicSection& section)
    : HandedOutObject(state, "IAudioInfo"), times_(section.times)
{
}

void AudioInfo::timePair(int index, float* first, float* second)
{
    std::string call = "IAudioInfo::timePair" + std::to_string(index + 1);
    enter(call, "()");
    if (!checkBuffer(first, call) || !checkBuffer(second, call))
        return;
    *first = times_[static_cast<size_t>(index)].first;
    *second = times_[static_cast<size_t>(index)].second;
}

// ---------------------------------------------------------------------------

ObjectFactory::ObjectFactory(HostState& state) : HandedOutObject(state, "IKXInterfaceObjectFactory") {}

template <class Object>
Object* ObjectFactory::make(const char* call)
{
    return isNullObject(enter(call, "()")) ? nullptr : &state_.create<Object>();
}

IVideoData* ObjectFactory::newVideoData()
{
    return make<VideoData>("IKXInterfaceObjectFactory::newVideoData");
}

IMusicData* ObjectFactory::newMusicData()
{
    return make<MusicData>("IKXInterfaceObjectFactory::newMusicData");
}

ISlice* ObjectFactory::newSlice()
{
    return make<Slice>("IKXInterfaceObjectFactory::newSlice");
}

ITimedData* ObjectFactory::newTimedData()
{
    return make<TimedData>("IKXInterfaceObjectFactory::newTimedData");
}
