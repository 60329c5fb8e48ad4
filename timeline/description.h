// The production description: the engine's picture of a finished production
// before it becomes an editing timeline. A TimeLine owns a video and an audio
// output group and, for each, an ordered list of compositions; a composition
// owns tracks and effects over its whole span; a track owns source clips,
// effects and transitions. Every time is a float in seconds.
//
// Every "add" stores a copy of its argument and every "get" copies the i-th
// element (counted from 1) out; an index out of range gives false and leaves
// the output untouched. Layout (prepare) works on the stored objects in place;
// writing (buildDES) works on copies.
#pragma once

#include "hostapi/hostinterfaces.h"
#include "platform/bstr.h"
#include "platform/comptr.h"
#include "platform/des.h"
#include "timeline/effectparam.h"
#include "timeline/outputgroups.h"
#include "timeline/paramproperties.h"
#include "timeline/tlobject.h"

#include <boost/shared_ptr.hpp>

#include <climits>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The time of a clip boundary on one track.
struct EditPoint {
    float time;

    bool operator<(const EditPoint& other) const { return time < other.time; }
};

namespace destl {

// Track kinds. Tracks that the layout adds take the kind of their composition's
// first track.
constexpr int kVideoTrack = 1;
constexpr int kMusicTrack = 2;
constexpr int kSyncAudioTrack = 8;
// Sound effects, and the audio track of a title.
constexpr int kSoundEffectTrack = 16;

// Composition kinds of the audio group, written as the composition's user id.
constexpr int kSyncAudioComposition = 4;
constexpr int kMusicComposition = 5;
constexpr int kSoundEffectComposition = 6;

// The layout takes a clip for overlapping the clip before it only when it
// overlaps by more than this (seconds); one overlapping by less stays on its
// track.
constexpr float kLayoutOverlapTolerance = 0.04f;

// A source clip of this name is written as a colour source.
inline constexpr OLECHAR kColourSourceName[] = u"Color";

// Clip kinds; a default clip has kind 0 until its builder sets one.
constexpr int kColourClip = 1;
constexpr int kVideoClip = 2;
constexpr int kMusicClip = 4;
// Audio with its own envelope: the sync sound of a video clip, a sound effect,
// the audio of a title.
constexpr int kAudioClip = 16;

// An effect or transition over a span of the production; its parameter decides
// which of the two it is written as.
class VideoEffect : public TLObject {
public:
    VideoEffect() = default;
    VideoEffect(const VideoEffect& other);
    VideoEffect& operator=(const VideoEffect& other);
    VideoEffect(VideoEffect&&) noexcept = default;
    VideoEffect& operator=(VideoEffect&&) noexcept = default;

    void setStart(float time) { start_ = time; }
    void setStop(float time) { stop_ = time; }
    float getStart() const { return start_; }
    float getStop() const { return stop_; }
    // Stores a clone, replacing any parameter given before.
    bool setParam(const EffectParam& effectParam);
    const EffectParam* getParam() const { return param_.get(); }
    // A transition that runs from this track back to the layers below.
    void setSwapInputs(bool swap) { swapInputs_ = swap; }
    bool getSwapInputs() const { return swapInputs_; }

    bool operator<(const VideoEffect& other) const { return start_ < other.start_; }

    // Inserts the effect or transition under the parent (a track or a
    // composition node) and configures it.
    HRESULT addToDES(IAMTimeline* timeline, IAMTimelineObj* parent, const RenderSettings& settings);

private:
    HRESULT insertTransition(IAMTimeline* timeline, IAMTimelineObj* parent, CComPtr<IAMTimelineObj>& node);
    HRESULT insertEffect(IAMTimeline* timeline, IAMTimelineObj* parent, CComPtr<IAMTimelineObj>& node);
    HRESULT configureNode(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                          const RenderSettings& settings);

    float start_ = 0.0f;
    float stop_ = 0.0f;
    std::unique_ptr<EffectParam> param_;
    bool swapInputs_ = false;
};

// One source: a stretch of a medium (or a plain colour) over a stretch of the
// production, with its own effects and the points of its audio envelope.
class SrcClip {
public:
    SrcClip() = default;
    explicit SrcClip(const OLECHAR* clipName);
    // The name is converted from the process code page.
    explicit SrcClip(const std::string& clipName);
    SrcClip(const OLECHAR* clipName, float mediaStart, float mediaStop, float start, float stop);
    SrcClip(const std::string& clipName, float mediaStart, float mediaStop, float start, float stop);

    void setName(CComBSTR clipName) { name_ = std::move(clipName); }
    CComBSTR getName() const { return name_; }
    bool hasName() const { return name_.Length() != 0; }

    void setMediaTimes(float newMediaStart, float newMediaStop);
    void setTimes(float newStart, float newStop);
    void setAllTimes(float newMediaStart, float newMediaStop, float newStart, float newStop);
    void setMediaStart(float time) { mediaStart_ = time; }
    void setMediaStop(float time) { mediaStop_ = time; }
    void setStart(float time) { start_ = time; }
    void setStop(float time) { stop_ = time; }
    void setColour(int value) { colour_ = value; }
    void setOrder(int value) { order_ = value; }
    void setUserId(int value) { userId_ = value; }
    void setRate(float value) { rate_ = value; }
    void setKind(int value) { kind_ = value; }
    void setFadeInStart(float time) { fadeInStart_ = time; }
    void setFadeInEnd(float time) { fadeInEnd_ = time; }
    void setFadeOutStart(float time) { fadeOutStart_ = time; }
    void setFadeOutEnd(float time) { fadeOutEnd_ = time; }
    void setLevel(float value) { level_ = value; }

    float getMediaStart() const { return mediaStart_; }
    float getMediaStop() const { return mediaStop_; }
    float getStart() const { return start_; }
    float getStop() const { return stop_; }
    int getColour() const { return colour_; }
    int getOrder() const { return order_; }
    int getUserId() const { return userId_; }
    float getRate() const { return rate_; }
    int getKind() const { return kind_; }
    float getFadeInStart() const { return fadeInStart_; }
    float getFadeInEnd() const { return fadeInEnd_; }
    float getFadeOutStart() const { return fadeOutStart_; }
    float getFadeOutEnd() const { return fadeOutEnd_; }
    float getLevel() const { return level_; }

    bool addEffect(const VideoEffect& effect);
    bool getEffect(VideoEffect& out, int index) const;
    int getEffectCount() const { return static_cast<int>(effects_.size()); }

    // Clip order, then start.
    bool operator<(const SrcClip& other) const;

    HRESULT addToDES(IAMTimeline* timeline, IAMTimelineTrack* track, const RenderSettings& settings);
    HRESULT addEffectsToDES(IAMTimeline* timeline, IAMTimelineObj* trackNode, const RenderSettings& settings);
    // Slows the medium down to fill the clip's span when it is shorter.
    HRESULT addSlowMotion(double newMediaStart, double newMediaStop, double newStart, double newStop,
                          unsigned unitsPerSecond, IAMTimeline* timeline, IAMTimelineTrack* track);

private:
    bool isColourSource() const;
    void writeColour(IAMTimelineObj* node);
    // Sets the media times; `standardDefinition` tells whether the timeline's
    // first group is standard-definition video.
    HRESULT writeMediaTimes(IAMTimeline* timeline, IAMTimelineSrc* source, float& writtenStop,
                            bool& standardDefinition);

    CComBSTR name_;
    float mediaStart_ = 0.0f;
    float mediaStop_ = 0.0f;
    float start_ = 0.0f;
    float stop_ = 0.0f;
    int colour_ = 0;
    int order_ = -1;
    // Written only when above 0.
    int userId_ = -1;
    // Playback-rate factor; the envelope level is divided by it.
    float rate_ = 1.0f;
    int kind_ = 0;
    std::vector<VideoEffect> effects_;
    // Envelope points, seconds after start.
    float fadeInStart_ = 0.0f;
    float fadeInEnd_ = 0.0f;
    float fadeOutStart_ = 0.0f;
    float fadeOutEnd_ = 0.0f;
    float level_ = 1.0f;
};

// The clips, effects and transitions of one layer.
class Track : public TLObject {
public:
    Track() = default;
    // Copies carry the clips, effects, edit points, sort mark, kind and volume,
    // but not the set-aside list or the mixer, which belong to the track's own
    // layout and writing; assignment keeps the target's.
    Track(const Track& other);
    Track& operator=(const Track& other);
    Track(Track&&) = default;
    Track& operator=(Track&&) = default;

    void setKind(int value) { kind_ = value; }
    int getKind() const { return kind_; }
    void setVolume(double value) { volume_ = value; }

    // A clip without a name is refused.
    bool addClip(const SrcClip& clip);
    bool addEffect(const VideoEffect& effect);
    bool getClip(SrcClip& out, int index) const;
    bool getEffect(VideoEffect& out, int index) const;
    int getClipCount() const { return static_cast<int>(clips_.size()); }
    int getEffectCount() const { return static_cast<int>(effects_.size()); }
    void clearClips();
    void clear();
    bool isEmpty() const { return clips_.empty() && effects_.empty(); }

    // Sorts the clips (order, then start) unless they were sorted before.
    void sortClips();
    // One step of the module's overlap scan (see layout.cpp); the bool tells
    // whether a clip overlapping the clip before it was found.
    std::pair<bool, SrcClip> nextOverlappingClip(bool keep);
    int computeEditPoints();
    void mergeEditPoints();
    // Whether a transition from start to stop begins or ends on an edit point;
    // `swap` tells which.
    bool matchEditPoint(float start, float stop, bool& swap) const;

    // The clips the last scan step set aside.
    const std::vector<std::pair<bool, SrcClip>>& getSetAside() const { return setAside_; }
    const boost::shared_ptr<ParamProperties>& getMixer() const { return mixer_; }

    HRESULT addToDES(IAMTimeline* timeline, IAMTimelineComp* parent, const RenderSettings& settings);
    // The audio-mixer effect whose "Vol" envelope fades every clip in and out.
    HRESULT addVolumeEnvelope(IAMTimeline* timeline, IAMTimelineObj* trackNode, const RenderSettings& settings);
    HRESULT addClipFades(float t0, float t1);
    HRESULT addClipEnvelopes(float t0, float t1);

private:
    friend class Composition;
    // Moves the clips that overlap their predecessor, every other run, to `to`.
    void moveOverlapRuns(Track& to);
    size_t firstPointNear(float time) const;

    std::vector<std::pair<bool, SrcClip>> setAside_;
    std::vector<EditPoint> editPoints_;
    std::list<SrcClip> clips_;
    std::vector<VideoEffect> effects_;
    // Set by sortClips; nothing clears it.
    bool clipsSorted_ = false;
    int kind_ = kVideoTrack;
    double volume_ = 1.0;
    boost::shared_ptr<ParamProperties> mixer_;
    // Where the module's scan stopped on this track, valid while the scan with
    // this number is running; lets the scan resume without walking the clips
    // it has passed again.
    unsigned scanNumber_ = 0;
    std::list<SrcClip>::iterator scanResume_;
};

// Tracks in layer order (the first lies lowest) and effects over the whole
// composition.
class Composition : public TLObject {
public:
    static constexpr int kUnsetKind = INT_MIN;

    Composition() = default;

    // Written as the user id of the composition's node.
    void setKind(int value) { kind_ = value; }
    int getKind() const { return kind_; }
    void addTrack(const Track& track);
    bool addEffect(const VideoEffect& effect);
    bool getTrack(Track& out, int index) const;
    bool getEffect(VideoEffect& out, int index) const;
    int getTrackCount() const { return static_cast<int>(tracks_.size()); }
    int getEffectCount() const { return static_cast<int>(effects_.size()); }

    int prepare();
    void arrangeTracks();
    // Puts each clip on the first track of this call that is free at its start.
    void distributeClips(const std::vector<SrcClip>& clips, int trackKind);
    Track& addTrackOfKind(int trackKind);
    void removeEmptyTracks();
    bool isEmpty() const;

    HRESULT addToDES(IAMTimeline* timeline, IAMTimelineComp* parent, const RenderSettings& settings);

private:
    std::vector<Track> tracks_;
    std::vector<VideoEffect> effects_;
    int kind_ = kUnsetKind;
};

// The whole description; never copied.
class TimeLine {
public:
    TimeLine();
    TimeLine(const TimeLine&) = delete;
    TimeLine& operator=(const TimeLine&) = delete;

    bool addVideoComposition(const Composition& composition);
    bool addAudioComposition(const Composition& composition);
    bool getVideoComposition(Composition& out, int index) const;
    bool getAudioComposition(Composition& out, int index) const;
    int getVideoCompositionCount() const { return static_cast<int>(videoCompositions_.size()); }
    int getAudioCompositionCount() const { return static_cast<int>(audioCompositions_.size()); }
    bool isVideoEmpty() const;
    bool isAudioEmpty() const;

    VideoGroup& getVideoGroup() { return *videoGroup_; }
    AudioGroup& getAudioGroup() { return *audioGroup_; }
    bool isPreview() const { return preview_; }
    int getAspectCode() const { return aspectCode_; }

    // Lays every composition out; runs once, before the first build.
    int prepare();
    void setTimelineFormat(KX_VIDEO_FORMAT video, KX_AUDIO_FORMAT audio);
    // Creates a new timeline in *out and writes the description into it. The
    // timeline stays in *out once it was created, whatever failed later.
    HRESULT buildDES(IAMTimeline** out, bool previewBuild);

private:
    bool hasFrameRate() const;
    HRESULT createVideoGroup(IAMTimeline* timeline, CComPtr<IAMTimelineComp>& comp);
    HRESULT createAudioGroup(IAMTimeline* timeline, CComPtr<IAMTimelineComp>& comp);

    std::unique_ptr<VideoGroup> videoGroup_;
    std::vector<Composition> videoCompositions_;
    std::unique_ptr<AudioGroup> audioGroup_;
    std::vector<Composition> audioCompositions_;
    // The quality of the last build.
    bool preview_ = true;
    // 1 means 16:9.
    int aspectCode_ = -1;
};

} // namespace destl
