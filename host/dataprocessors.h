// The test host's data processors, serving a project. Each object is made when
// it is handed out and belongs to the host state; see docs/project-format.md
// for the values the host computes itself.
#pragma once

#include "host/hoststate.h"

// The most sections repeated music offers, whatever the production's length.
constexpr size_t kMaxRepeatedSections = 100000;

// Serves the project's media one at a time: selectSource or beginProduction picks a medium, and
// every per-source count and list then reads that medium, giving empty results when none is
// selected.
class VideoData final : public IVideoData, public HandedOutObject {
public:
    explicit VideoData(HostState& state);

    KX_HOST_PLACEHOLDER(0)
    void release() override { handBack(); }
    KX_HOST_PLACEHOLDER(2)
    int selectSource(int index) override;
    KX_HOST_PLACEHOLDER(4)
    int sourceCount() override;
    KX_HOST_PLACEHOLDER(6)
    int imageCount() override;
    int sourceNameLength() override;
    void getSourceName(char* buffer) override;
    KX_HOST_PLACEHOLDER(10)
    KX_HOST_PLACEHOLDER(11)
    int sliceCount() override;
    void getSlices(ISlice** slices) override;
    int shotBoundaryCount() override;
    void getShotBoundaries(float* times) override;
    float totalDuration() override;
    KX_HOST_PLACEHOLDER(17)
    KX_HOST_PLACEHOLDER(18)
    int sourceId() override;
    bool isVideoSource(int index) override;
    int highlightCount() override;
    void getHighlights(_KX_TIME_RANGE* ranges) override;
    int usableRangeCount() override;
    void getUsableRanges(_KX_TIME_RANGE* ranges) override;
    float sourceStart() override;
    float sourceEnd() override;
    KX_HOST_PLACEHOLDER(27)
    void beginProduction() override;

private:
    // The selected medium, or null when current_ names none.
    const Medium* current() const;
    template <class Read>
    auto ofCurrent(Read read) const -> decltype(read(std::declval<const Medium&>()));

    // An index into the project's media, or -1 when none is selected; current() checks it again on
    // each read.
    int current_;
};

// Serves the music's sections as one list repeated in passes, sized by the length set through
// setDuration; current_ picks the section that sectionTag and sectionAudioInfo read.
class MusicData final : public IMusicData, public HandedOutObject {
public:
    explicit MusicData(HostState& state);

    KX_HOST_PLACEHOLDER(0)
    void release() override { handBack(); }
    KX_HOST_PLACEHOLDER(2)
    KX_HOST_PLACEHOLDER(3)
    float duration() override;
    KX_HOST_PLACEHOLDER(5)
    void setDuration(float length) override;
    KX_HOST_PLACEHOLDER(7)
    int selectSection(int index) override;
    KX_HOST_PLACEHOLDER(9)
    int sectionCount() override;
    int sectionTag() override;
    int sectionNameLength(int index) override;
    void getSectionName(int index, char* buffer) override;
    KX_HOST_PLACEHOLDER(14)
    KX_HOST_PLACEHOLDER(15)
    void tempoCurve(float start, float end, ITimedData** series) override;
    KX_HOST_PLACEHOLDER(17)
    void cutCandidates(float start, float end, ITimedData** series) override;
    KX_HOST_PLACEHOLDER(19)
    void eventSeries(float start, float end, ITimedData** series) override;
    KX_HOST_PLACEHOLDER(21)
    KX_HOST_PLACEHOLDER(22)
    KX_HOST_PLACEHOLDER(23)
    KX_HOST_PLACEHOLDER(24)
    KX_HOST_PLACEHOLDER(25)
    void intensity(float start, float end, ITimedData** series) override;
    KX_HOST_PLACEHOLDER(27)
    void sectionAudioInfo(IAudioInfo** info) override;
    void sectionLevels(int index, int16_t* low, int16_t* high) override;
    KX_HOST_PLACEHOLDER(30)
    KX_HOST_PLACEHOLDER(31)
    void setLevel(float level) override;
    void applyOption10() override;
    void applyOption20() override;
    void applyOption100() override;
    void setDurationWithoutSections(float length) override;

private:
    // At least 1 and at most what kMaxRepeatedSections allows.
    int passes() const;
    // shift is optional and written only when a section is returned.
    const MusicSection* section(int index, float* shift = nullptr) const;
    void handOutSeries(const char* call, const std::vector<Sample>& samples, float start, float end,
                       ITimedData** series);

    // An index into the repeated list, so it may reach sections × passes − 1; -1 when none is
    // selected.
    int current_;
};

// Samples of one of the project's series, in order of time: a series object
// serves them without a copy.
struct SampleSpan {
    // A half-open range; both pointers are null for an empty span, which begin, end, size and
    // empty handle.
    const Sample* first = nullptr;
    const Sample* last = nullptr;

    const Sample* begin() const { return first; }
    const Sample* end() const { return last; }
    size_t size() const { return static_cast<size_t>(last - first); }
    bool empty() const { return first == last; }
    const Sample& front() const { return *first; }
    // front and back need a span that is not empty; valueAt checks empty first.
    const Sample& back() const { return *(last - 1); }
    // No bounds check: callers test the index against size first.
    const Sample& operator[](size_t index) const { return first[index]; }
};

// Serves a SampleSpan as single samples by index, whole columns of times or values, and values
// interpolated at a time.
class TimedData final : public ITimedData, public HandedOutObject {
public:
    // The factory makes one without samples.
    explicit TimedData(HostState& state, SampleSpan samples = {});

    KX_HOST_PLACEHOLDER(0)
    void release() override { handBack(); }
    KX_HOST_PLACEHOLDER(2)
    KX_HOST_PLACEHOLDER(3)
    float valueAt(float time) override;
    void sample(int index, float* time, float* value) override;
    int sampleCount() override;
    void getTimes(float* times) override;
    void getValues(float* values) override;

private:
    std::vector<float> column(float Sample::*member) const;

    // Points into a project series that the object does not own.
    SampleSpan samples_;
};

// A slice of a video, or a query slice from the factory, whose features are its
// three query parameters.
class Slice final : public ISlice, public HandedOutObject {
public:
    // Serves the project's slice without a copy; only its time range is its own.
    Slice(HostState& state, const SliceData& data);
    // Makes a query slice, as the factory does.
    explicit Slice(HostState& state);

    KX_HOST_PLACEHOLDER(0)
    void release() override { handBack(); }
    KX_HOST_PLACEHOLDER(2)
    double endTime() override;
    KX_HOST_PLACEHOLDER(4)
    double startTime() override;
    KX_HOST_PLACEHOLDER(6)
    KX_HOST_PLACEHOLDER(7)
    KX_HOST_PLACEHOLDER(8)
    int shortListCount() override;
    void getShortList(uint16_t* values) override;
    int featureListCount(int index) override;
    int featureCount() override;
    void getFeatureList(int index, float* values) override;
    void getFeatures(float* values) override;
    KX_HOST_PLACEHOLDER(15)
    KX_HOST_PLACEHOLDER(16)
    KX_HOST_PLACEHOLDER(17)
    void setQueryParam1(float value) override;
    void setQueryParam2(float value) override;
    void setQueryParam3(float value) override;
    void setTimeRange(float start, float end) override;

private:
    // An empty list for any index outside the slice's lists.
    const std::vector<float>& featureList(int index) const;
    std::vector<float> queryFeatures() const;

    // -1 until setTimeRange for a query slice; a project slice takes its data's times.
    double start_ = -1;
    double end_ = -1;
    // The slice whose lists this one serves.
    const SliceData* lists_;
    // Chooses whether getFeatures and featureCount serve queryParams_ or the slice's features.
    bool query_;
    float queryParams_[3] = {-1, -1, -1};
};

// Holds the six time pairs copied from a section when it is made, so later project changes do not
// reach it.
class AudioInfo final : public IAudioInfo, public HandedOutObject {
public:
    // `shift` moves the production times: the section plays in a later pass
    // of the repeated music.
    AudioInfo(HostState& state, const MusicSection& section, float shift);

    KX_HOST_PLACEHOLDER(0)
    void release() override { handBack(); }
    KX_HOST_PLACEHOLDER(2)
    void timePair1(float* first, float* second) override { timePair(0, first, second); }
    void timePair2(float* first, float* second) override { timePair(1, first, second); }
    void timePair3(float* first, float* second) override { timePair(2, first, second); }
    void timePair4(float* first, float* second) override { timePair(3, first, second); }
    void timePair5(float* first, float* second) override { timePair(4, first, second); }
    void timePair6(float* first, float* second) override { timePair(5, first, second); }

private:
    void timePair(int index, float* first, float* second);

    std::array<TimePair, 6> times_;
};

// Hands out fresh objects that take only the host state.
class ObjectFactory final : public IKXInterfaceObjectFactory, public HandedOutObject {
public:
    explicit ObjectFactory(HostState& state);

    KX_HOST_PLACEHOLDER(0)
    void release() override { handBack(); }
    KX_HOST_PLACEHOLDER(2)
    KX_HOST_PLACEHOLDER(3)
    IVideoData* newVideoData() override;
    IMusicData* newMusicData() override;
    ISlice* newSlice() override;
    ITimedData* newTimedData() override;

private:
    // Shared by the four new methods: enters the call and builds the object unless a NullObject
    // fault is planned.
    template <class Object>
    Object* make(const char* call);
};
