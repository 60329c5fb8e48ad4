/*
 * Implements the host's data processors over the project held in the host state. VideoData reads
 * the project's media through a current index. MusicData serves the music's sections as a list
 * repeated in passes when the length set on it is longer than the music, and hands out TimedData
 * series cut to a time window. Slice and AudioInfo serve one slice or one section, and
 * ObjectFactory makes fresh objects. Most methods start with enter, naming the interface call, and
 * its optional Fault decides whether an object is handed out as null; count methods pass their
 * call name to reportCount instead. Handed-out series and slices point into the project's data
 * rather than copying it.
 */
#include "host/dataprocessors.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns each TimeSpan into the interface's record, field by field, so writeList can copy the
// records into the caller's buffer; an empty list gives an empty result.
std::vector<_KX_TIME_RANGE> toRecords(const std::vector<TimeSpan>& ranges)
{
    std::vector<_KX_TIME_RANGE> records;
    for (const TimeSpan& range : ranges)
        records.push_back({range.start, range.end});
    return records;
}

// Narrows a container size to the int that the interface's counts use.
int countOf(size_t size)
{
    return static_cast<int>(size);
}

// True only when a fault was planned for this call and its kind is NullObject; Fail and Count
// faults never null an object here.
bool isNullObject(const std::optional<Fault>& fault)
{
    return fault && fault->kind == Fault::Kind::NullObject;
}

// The samples of a series, in order of time, that lie in [start, end].
SampleSpan samplesWithin(const std::vector<Sample>& samples, float start, float end)
{
    // The negated test turns away an inverted range and also NaN bounds, since every comparison
    // with NaN is false; both give an empty span.
    if (!(start <= end))
        return {};
    // Both searches need the samples sorted by time. first is the first sample at or after start,
    // and last is the first after end, so both ends are inclusive: times 0, 1, 2, 3 with [1, 2]
    // give the samples at 1 and 2.
    const auto first = std::lower_bound(samples.begin(), samples.end(), start,
                                        [](const Sample& sample, float t) { return sample.time < t; });
    const auto last =
        std::upper_bound(first, samples.end(), end, [](float t, const Sample& sample) { return t < sample.time; });
    // Iterators become pointers into the vector's storage, so the span reads the project's samples
    // only while that vector is not resized or destroyed.
    return {samples.data() + (first - samples.begin()), samples.data() + (last - samples.begin())};
}

// A pass of repeated music takes the music's length, or the span its sections
// take on the production's time line when that is longer, so that passes
// never overlap.
double repeatPeriod(const Music& music)
{
    // Needs at least one section; passes and section check for that before calling. Example: music
    // length 60 and sections running from 0 to 62 give a period of 62.
    return std::max<double>(music.length,
                            music.sections.back().times[5].second - music.sections.front().times[0].second);
}

// An empty SliceData with static lifetime; query slices point lists_ at it, so their list counts
// read 0 without null checks.
const SliceData kNoLists;

} // namespace

// ---------------------------------------------------------------------------

VideoData::VideoData(HostState& state)
    : HandedOutObject(state, "IVideoData"), current_(state.project().media.empty() ? -1 : 0)
{
}

const Medium* VideoData::current() const
{
    const std::vector<Medium>& media = hostState.project().media;
    // Null when current_ is -1 or lies past the media the project holds now.
    return current_ >= 0 && current_ < countOf(media.size()) ? &media[static_cast<size_t>(current_)] : nullptr;
}

// What the current medium gives, or an empty value when none is current.
template <class Read>
auto VideoData::ofCurrent(Read read) const -> decltype(read(std::declval<const Medium&>()))
{
    const Medium* medium = current();
    // The value-initialized result is an empty string, 0 or an empty vector, whichever the reader
    // returns.
    return medium ? read(*medium) : decltype(read(*medium))();
}

int VideoData::selectSource(int index)
{
    enter("IVideoData::selectSource", callArguments(index));
    // Any index outside the media, negative ones included, leaves nothing selected and returns -1,
    // so the caller can tell the selection failed.
    current_ = index >= 0 && index < countOf(hostState.project().media.size()) ? index : -1;
    return current_;
}

int VideoData::sourceCount()
{
    return reportCount("IVideoData::sourceCount", "()", countOf(hostState.project().media.size()));
}

int VideoData::imageCount()
{
    return reportCount("IVideoData::imageCount", "()", hostState.project().pictureCount());
}

int VideoData::sourceNameLength()
{
    // 0 when no medium is current, matching the empty name getSourceName then writes.
    return reportCount("IVideoData::sourceNameLength", "()",
                       countOf(ofCurrent([](const Medium& m) { return m.file; }).size()));
}

void VideoData::getSourceName(char* buffer)
{
    enter("IVideoData::getSourceName", "()");
    // The second name is the length call whose result sized the caller's buffer.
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
    // The fault is kept so the loop below can hand out nulls in place of slices.
    std::optional<Fault> fault = enter("IVideoData::getSlices", "()");
    const Medium* medium = current();
    // With no current medium or no buffer nothing is written, not even nulls.
    if (!medium || !checkBuffer(slices, "IVideoData::getSlices"))
        return;
    // fillCount gets the count call's name and the true number of slices, and its result bounds
    // how many entries are written.
    size_t count = fillCount("IVideoData::sliceCount()", medium->slices.size());
    for (size_t i = 0; i < count; ++i)
        slices[i] = isNullObject(fault) ? nullptr : &hostState.create<Slice>(medium->slices[i]);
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

// The whole length of every video, whichever medium is current.
float VideoData::totalDuration()
{
    enter("IVideoData::totalDuration", "()");
    // Summed in double and converted to float once, so rounding does not build up over many media.
    double total = 0;
    for (const Medium& medium : hostState.project().media)
        if (medium.isVideo())
            total += medium.duration;
    return static_cast<float>(total);
}

int VideoData::sourceId()
{
    enter("IVideoData::sourceId", "()");
    const Medium* medium = current();
    // -1 when no medium is current.
    return medium ? medium->id : -1;
}

bool VideoData::isVideoSource(int index)
{
    enter("IVideoData::isVideoSource", callArguments(index));
    const std::vector<Medium>& media = hostState.project().media;
    // Reads the medium at the given index and leaves current_ as it was, unlike selectSource.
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
    // 0 when no medium is current.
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
    // Selects the first medium again, or none when the project has no media, as the constructor
    // does.
    current_ = hostState.project().media.empty() ? -1 : 0;
}

// ---------------------------------------------------------------------------

MusicData::MusicData(HostState& state)
    : HandedOutObject(state, "IMusicData"), current_(state.project().music.sections.empty() ? -1 : 0)
{
}

// When the production is longer than the music, the host repeats the music:
// its sections come again after its end, pass after pass, until the
// production's end (the length set last) is covered.
int MusicData::passes() const
{
    const Music& music = hostState.project().music;
    const float length = hostState.musicLength;
    // One pass when there are no sections, or when the set length is not longer than the music
    // (NaN included), or when it is infinite.
    if (music.sections.empty() || !(length > music.length) || !std::isfinite(length))
        return 1;
    const double period = repeatPeriod(music);
    // Integer division caps the whole repeated list at kMaxRepeatedSections: 3 sections allow at
    // most 33333 passes; more sections than the cap give 0, which the max below raises to 1.
    const double limit = static_cast<double>(kMaxRepeatedSections / music.sections.size());
    // Example: a set length of 200 with a period of 62 gives ceil(3.23) = 4 passes.
    return static_cast<int>(std::clamp(std::ceil(length / period), 1.0, std::max(1.0, limit)));
}

// The section at an index of the repeated list, and how much later than the
// project says its pass plays it.
const MusicSection* MusicData::section(int index, float* shift) const
{
    const Music& music = hostState.project().music;
    const int count = countOf(music.sections.size());
    // index / count is the pass. count is tested first so the division never runs on zero
    // sections; negative indexes and indexes past the last pass give null.
    if (index < 0 || count == 0 || index / count >= passes())
        return nullptr;
    if (shift)
        *shift = static_cast<float>(repeatPeriod(music) * (index / count));
    return &music.sections[static_cast<size_t>(index % count)];
}

float MusicData::duration()
{
    enter("IMusicData::duration", "()");
    // Returns the length last set, not the music's own length.
    return hostState.musicLength;
}

void MusicData::setDuration(float length)
{
    enter("IMusicData::setDuration", callArguments(length));
    // The new length changes passes(), and with it sectionCount and which indexes section()
    // accepts; a selection made before may now lie past the list and read as none.
    hostState.musicLength = length;
}

int MusicData::selectSection(int index)
{
    enter("IMusicData::selectSection", callArguments(index));
    // An index that section() turns away stores -1.
    current_ = section(index) ? index : -1;
    return current_;
}

int MusicData::sectionCount()
{
    // The section count times the passes, so the caller sees the repeated list as one list.
    return reportCount("IMusicData::sectionCount", "()", countOf(hostState.project().music.sections.size()) * passes());
}

int MusicData::sectionTag()
{
    enter("IMusicData::sectionTag", "()");
    const MusicSection* selected = section(current_);
    // 0 when the selection names no section.
    return selected ? selected->tag : 0;
}

int MusicData::sectionNameLength(int index)
{
    const MusicSection* named = section(index);
    // 0 when the index names no section.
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
    // With no place to write the series nothing is handed out; otherwise a NullObject fault gives
    // null, and any other case a TimedData over the samples within [start, end].
    if (!checkBuffer(series, call))
        return;
    *series = isNullObject(fault) ? nullptr : &hostState.create<TimedData>(samplesWithin(samples, start, end));
}

void MusicData::tempoCurve(float start, float end, ITimedData** series)
{
    handOutSeries("IMusicData::tempoCurve", hostState.project().music.tempo, start, end, series);
}

void MusicData::cutCandidates(float start, float end, ITimedData** series)
{
    handOutSeries("IMusicData::cutCandidates", hostState.project().music.cutCandidates, start, end, series);
}

void MusicData::eventSeries(float start, float end, ITimedData** series)
{
    handOutSeries("IMusicData::eventSeries", hostState.project().music.events, start, end, series);
}

void MusicData::intensity(float start, float end, ITimedData** series)
{
    handOutSeries("IMusicData::intensity", hostState.project().music.intensity, start, end, series);
}

void MusicData::sectionAudioInfo(IAudioInfo** info)
{
    std::optional<Fault> fault = enter("IMusicData::sectionAudioInfo", "()");
    if (!checkBuffer(info, "IMusicData::sectionAudioInfo"))
        return;
    // section() writes the shift only when it returns a section, so it stays 0 otherwise.
    float shift = 0;
    const MusicSection* selected = section(current_, &shift);
    *info = isNullObject(fault) || !selected ? nullptr : &hostState.create<AudioInfo>(*selected, shift);
}

void MusicData::sectionLevels(int index, int16_t* low, int16_t* high)
{
    enter("IMusicData::sectionLevels", callArguments(index));
    // Both output pointers are checked before either is written.
    if (!checkBuffer(low, "IMusicData::sectionLevels") || !checkBuffer(high, "IMusicData::sectionLevels"))
        return;
    // An index that names no section gives 0 for both levels.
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
    hostState.musicLength = length;
}

// ---------------------------------------------------------------------------

TimedData::TimedData(HostState& state, SampleSpan samples) : HandedOutObject(state, "ITimedData"), samples_(samples) {}

// Linear between samples, the first or last value outside them, 0 without any.
float TimedData::valueAt(float time)
{
    enter("ITimedData::valueAt", callArguments(time));
    if (samples_.empty())
        return 0;
    // The negated test also sends a NaN time to the first value.
    if (!(time > samples_.front().time))
        return samples_.front().value;
    if (time >= samples_.back().time)
        return samples_.back().value;
    // time lies strictly after the first sample and before the last, so after is neither the first
    // sample nor the end.
    auto after = std::upper_bound(samples_.begin(), samples_.end(), time,
                                  [](float t, const Sample& sample) { return t < sample.time; });
    const Sample& before = *(after - 1);
    // Example: samples (1, 10) and (3, 30) at time 2 give 10 + 20 × 0.5 = 20. after's time exceeds
    // time, which is at least before's time, so the divisor is positive.
    return before.value + (after->value - before.value) * ((time - before.time) / (after->time - before.time));
}

void TimedData::sample(int index, float* time, float* value)
{
    enter("ITimedData::sample", callArguments(index));
    if (!checkBuffer(time, "ITimedData::sample") || !checkBuffer(value, "ITimedData::sample"))
        return;
    // An index outside the samples writes 0 for both time and value.
    bool inside = index >= 0 && index < countOf(samples_.size());
    *time = inside ? samples_[static_cast<size_t>(index)].time : 0.0f;
    *value = inside ? samples_[static_cast<size_t>(index)].value : 0.0f;
}

int TimedData::sampleCount()
{
    return reportCount("ITimedData::sampleCount", "()", countOf(samples_.size()));
}

// Copies one member of each sample, chosen by the member pointer, into a new vector that writeList
// can copy out.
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

Slice::Slice(HostState& state, const SliceData& data)
    : HandedOutObject(state, "ISlice"), start_(data.start), end_(data.end), lists_(&data), query_(false)
{
}

// A query slice has no lists of its own.
Slice::Slice(HostState& state) : HandedOutObject(state, "ISlice"), lists_(&kNoLists), query_(true) {}

double Slice::endTime()
{
    enter("ISlice::endTime", "()");
    return end_;
}

double Slice::startTime()
{
    enter("ISlice::startTime", "()");
    return start_;
}

int Slice::shortListCount()
{
    return reportCount("ISlice::shortListCount", "()", countOf(lists_->signature.size()));
}

void Slice::getShortList(uint16_t* values)
{
    enter("ISlice::getShortList", "()");
    writeList("ISlice::getShortList", "ISlice::shortListCount()", lists_->signature, values);
}

const std::vector<float>& Slice::featureList(int index) const
{
    static const std::vector<float> none;
    // An index outside the lists gives a static empty vector, so the count is 0 and nothing is
    // written.
    bool inside = index >= 0 && index < countOf(lists_->featureLists.size());
    return inside ? lists_->featureLists[static_cast<size_t>(index)] : none;
}

int Slice::featureListCount(int index)
{
    return reportCount("ISlice::featureListCount", callArguments(index), countOf(featureList(index).size()));
}

std::vector<float> Slice::queryFeatures() const
{
    // The three parameters in order, each -1 until set.
    return std::vector<float>(queryParams_, queryParams_ + 3);
}

int Slice::featureCount()
{
    // A query slice always reports 3, whatever its lists hold.
    return reportCount("ISlice::featureCount", "()", query_ ? 3 : countOf(lists_->features.size()));
}

void Slice::getFeatureList(int index, float* values)
{
    enter("ISlice::getFeatureList", callArguments(index));
    writeList("ISlice::getFeatureList", "ISlice::featureListCount" + callArguments(index), featureList(index), values);
}

void Slice::getFeatures(float* values)
{
    enter("ISlice::getFeatures", "()");
    // Query slices serve their parameters; other slices serve the project's features.
    if (query_)
        writeList("ISlice::getFeatures", "ISlice::featureCount()", queryFeatures(), values);
    else
        writeList("ISlice::getFeatures", "ISlice::featureCount()", lists_->features, values);
}

void Slice::setQueryParam1(float value)
{
    enter("ISlice::setQueryParam1", callArguments(value));
    // Only a query slice's getFeatures serves these parameters; a project slice stores them but
    // serves its own features.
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
    // Replaces the times copied at construction; the project's slice keeps its own.
    start_ = start;
    end_ = end;
}

// ---------------------------------------------------------------------------

AudioInfo::AudioInfo(HostState& state, const MusicSection& section, float shift)
    : HandedOutObject(state, "IAudioInfo"), times_(section.times)
{
    // Only the second time of each pair moves with the pass.
    for (TimePair& pair : times_)
        pair.second += shift;
}

void AudioInfo::timePair(int index, float* first, float* second)
{
    // The zero-based index becomes the public method's number, so timePair1 to timePair6 are named
    // as the caller called them.
    std::string call = "IAudioInfo::timePair" + std::to_string(index + 1);
    enter(call, "()");
    // Nothing is written unless both pointers are present; the index is always 0 to 5, as the six
    // forwarders pass.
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
    // A NullObject fault gives null; otherwise the object gets only the state: an empty TimedData,
    // a query Slice, or VideoData and MusicData starting at the first medium or section.
    return isNullObject(enter(call, "()")) ? nullptr : &hostState.create<Object>();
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
