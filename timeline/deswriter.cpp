// Writing a laid-out description into a new editing-services timeline: a group
// for each side that holds anything, composite nodes for compositions, track
// nodes for tracks, source nodes for clips, and effect and transition nodes
// whose properties the effect parameters write.
//
// Failures of children are not passed up: a composition, track or clip that
// fails leaves what was written so far and the walk goes on with the next one.
#include "timeline/description.h"

#include "platform/combase.h"
#include "timeline/desnode.h"
#include "timeline/hostcomponents.h"

namespace {

constexpr int kOutputBuffering = 300;
constexpr double kPreviewFrameRate = 12.0;
// Slow motion goes after the clip's own effects.
constexpr LONG kSlowMotionPriority = 10000;
// A video clip shorter than one output frame plays this much of its medium.
constexpr double kShortestMedia = 0.001;

// A new group node configured by `configure`, with a copy of the description
// group's media type (read after `configure`, which may rebuild it), added to
// the timeline.
template <class Configure>
HRESULT createGroup(IAMTimeline* timeline, const destl::Group& description, Configure configure,
                    CComPtr<IAMTimelineComp>& comp)
{
    CComPtr<IAMTimelineObj> node;
    HRESULT hr = destl::createNode(timeline, TIMELINE_MAJOR_TYPE_GROUP, node);
    if (FAILED(hr))
        return hr;
    CComPtr<IAMTimelineGroup> group;
    hr = node.QueryInterface(&group);
    if (FAILED(hr))
        return hr;
    configure(group.p);
    AM_MEDIA_TYPE type{};
    hr = CopyMediaType(&type, &description.getMediaType());
    if (FAILED(hr))
        return hr;
    group->SetMediaType(&type);
    FreeMediaType(type);
    hr = node.QueryInterface(&comp);
    if (FAILED(hr))
        return hr;
    return timeline->AddGroup(node);
}

void writeCompositions(IAMTimeline* timeline, IAMTimelineComp* group,
                       const std::vector<destl::Composition>& compositions, const RenderSettings& settings)
{
    for (const destl::Composition& stored : compositions) {
        destl::Composition composition = stored;
        if (!composition.isEmpty())
            composition.addToDES(timeline, group, settings);
    }
}

} // namespace

namespace destl {

HRESULT TimeLine::buildDES(IAMTimeline** out, bool previewBuild)
{
    if (!out)
        return E_POINTER;
    HRESULT hr = CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                                  reinterpret_cast<void**>(out));
    if (FAILED(hr))
        return hr;
    IAMTimeline* timeline = *out;
    preview_ = previewBuild;
    RenderSettings settings{preview_, preview_ ? -1 : aspectCode_};

    HRESULT result = S_OK;
    if (!isVideoEmpty()) {
        CComPtr<IAMTimelineComp> group;
        result = createVideoGroup(timeline, group);
        if (SUCCEEDED(result))
            writeCompositions(timeline, group, videoCompositions_, settings);
    }
    if (!isAudioEmpty()) {
        CComPtr<IAMTimelineComp> group;
        hr = createAudioGroup(timeline, group);
        if (SUCCEEDED(hr))
            writeCompositions(timeline, group, audioCompositions_, settings);
        // A failed video group is not hidden by the audio group's success.
        if (SUCCEEDED(result))
            result = hr;
    }
    return result;
}

// A full-quality build writes the description's video frame rate on both groups;
// a rate of 0 (or below) leaves nothing to write, and the groups fail.
bool TimeLine::hasFrameRate() const
{
    return videoGroup_->getFrameRate() > 0.0;
}

// A preview build also leaves the description's video frame rate at 12, until
// the next format is set.
HRESULT TimeLine::createVideoGroup(IAMTimeline* timeline, CComPtr<IAMTimelineComp>& comp)
{
    if (!preview_ && !hasFrameRate())
        return E_INVALIDARG;
    auto configure = [this, timeline](IAMTimelineGroup* group) {
        if (preview_) {
            videoGroup_->setFrameRate(kPreviewFrameRate);
            videoGroup_->buildMediaType();
            group->SetPreviewMode(TRUE);
            group->SetOutputBuffering(kOutputBuffering);
            group->SetOutputFPS(kPreviewFrameRate);
            timeline->SetDefaultFPS(kPreviewFrameRate);
        } else {
            group->SetPreviewMode(FALSE);
            group->SetOutputFPS(videoGroup_->getFrameRate());
            timeline->SetDefaultFPS(videoGroup_->getFrameRate());
        }
    };
    return createGroup(timeline, *videoGroup_, configure, comp);
}

HRESULT TimeLine::createAudioGroup(IAMTimeline* timeline, CComPtr<IAMTimelineComp>& comp)
{
    if (!preview_ && !hasFrameRate())
        return E_INVALIDARG;
    auto configure = [this](IAMTimelineGroup* group) {
        if (preview_) {
            group->SetPreviewMode(TRUE);
            group->SetOutputBuffering(kOutputBuffering);
            group->SetOutputFPS(kPreviewFrameRate);
        } else {
            group->SetPreviewMode(FALSE);
            group->SetOutputFPS(videoGroup_->getFrameRate());
        }
    };
    return createGroup(timeline, *audioGroup_, configure, comp);
}

HRESULT Composition::addToDES(IAMTimeline* timeline, IAMTimelineComp* parent, const RenderSettings& settings)
{
    if (!timeline || !parent)
        return E_POINTER;
    CComPtr<IAMTimelineObj> node;
    HRESULT hr = createNode(timeline, TIMELINE_MAJOR_TYPE_COMPOSITE, node);
    if (FAILED(hr))
        return hr;
    if (kind_ != kUnsetKind)
        node->SetUserID(kind_);
    hr = parent->VTrackInsBefore(node, kAppend);
    if (FAILED(hr))
        return hr;
    CComPtr<IAMTimelineComp> comp;
    hr = node.QueryInterface(&comp);
    if (FAILED(hr))
        return hr;
    for (Track& track : tracks_)
        if (!track.isEmpty())
            track.addToDES(timeline, comp, settings);
    for (VideoEffect& effect : effects_)
        effect.addToDES(timeline, node, settings);
    return S_OK;
}

HRESULT Track::addToDES(IAMTimeline* timeline, IAMTimelineComp* parent, const RenderSettings& settings)
{
    if (!timeline || !parent)
        return E_POINTER;
    CComPtr<IAMTimelineObj> node;
    HRESULT hr = createNode(timeline, TIMELINE_MAJOR_TYPE_TRACK, node);
    if (SUCCEEDED(hr))
        hr = parent->VTrackInsBefore(node, kAppend);
    CComPtr<IAMTimelineTrack> track;
    if (SUCCEEDED(hr))
        hr = node.QueryInterface(&track);
    if (FAILED(hr))
        return hr;
    for (SrcClip& clip : clips_)
        clip.addToDES(timeline, track, settings);
    for (SrcClip& clip : clips_)
        clip.addEffectsToDES(timeline, node, settings);
    // Every audio track (an even kind) fades its clips in and out.
    if ((kind_ & 1) == 0)
        addVolumeEnvelope(timeline, node, settings);
    for (VideoEffect& effect : effects_)
        effect.addToDES(timeline, node, settings);
    return S_OK;
}

bool SrcClip::isColourSource() const
{
    return name_.str() == kColourSourceName;
}

HRESULT SrcClip::addToDES(IAMTimeline* timeline, IAMTimelineTrack* track, const RenderSettings& settings)
{
    if (!timeline || !track)
        return E_POINTER;
    CComPtr<IAMTimelineObj> node;
    HRESULT hr = createNode(timeline, TIMELINE_MAJOR_TYPE_SOURCE, node);
    if (SUCCEEDED(hr))
        hr = node->SetStartStop(secondsToRefTime(start_), secondsToRefTime(stop_));
    CComPtr<IAMTimelineSrc> source;
    if (SUCCEEDED(hr))
        hr = node.QueryInterface(&source);
    if (SUCCEEDED(hr) && userId_ > 0 && kind_ != kAudioClip)
        hr = node->SetUserID(userId_);
    if (FAILED(hr))
        return hr;

    float writtenStop = mediaStop_;
    bool standardDefinition = false;
    if (isColourSource()) {
        writeColour(node);
    } else {
        hr = source->SetMediaName(name_);
        if (SUCCEEDED(hr))
            hr = writeMediaTimes(timeline, source, writtenStop, standardDefinition);
        if (FAILED(hr))
            return hr;
    }
    hr = track->SrcAdd(node);
    if (standardDefinition && !settings.preview)
        addSlowMotion(mediaStart_, writtenStop, start_, stop_, kTicksPerSecond, timeline, track);
    return hr;
}

void SrcClip::writeColour(IAMTimelineObj* node)
{
    node->SetSubObjectGUID(CLSID_ColorSource);
    ParamProperties properties(node);
    properties.beginInt(hostfx::kColor, colour_);
    properties.commit();
}

// Music and audio clips play their media times as stored. Other clips are
// checked against the first group when it is video: a medium shorter than one
// output frame plays for a millisecond, and a frame height of 576 or 480 is
// standard definition.
HRESULT SrcClip::writeMediaTimes(IAMTimeline* timeline, IAMTimelineSrc* source, float& writtenStop,
                                 bool& standardDefinition)
{
    if (kind_ == kMusicClip || kind_ == kAudioClip)
        return source->SetMediaTimes(secondsToRefTime(mediaStart_), secondsToRefTime(mediaStop_));

    CComPtr<IAMTimelineGroup> group;
    AM_MEDIA_TYPE type{};
    HRESULT hr = firstGroupType(timeline, group, type);
    if (SUCCEEDED(hr) && type.majortype == MEDIATYPE_Video) {
        double frameRate = 0.0;
        hr = group->GetOutputFPS(&frameRate);
        // Without a frame rate there is no frame length to compare with.
        if (SUCCEEDED(hr) && !(frameRate > 0.0))
            hr = E_INVALIDARG;
        if (SUCCEEDED(hr) && !(mediaStop_ - mediaStart_ >= 1.0 / frameRate))
            writtenStop = static_cast<float>(mediaStart_ + kShortestMedia);
        const VIDEOINFOHEADER* info = videoInfoOf(type);
        standardDefinition = info && (info->bmiHeader.biHeight == 576 || info->bmiHeader.biHeight == 480);
    }
    FreeMediaType(type);
    if (FAILED(hr))
        return hr;
    return source->SetMediaTimes(secondsToRefTime(mediaStart_), secondsToRefTime(writtenStop));
}

HRESULT SrcClip::addSlowMotion(double newMediaStart, double newMediaStop, double newStart, double newStop,
                               unsigned unitsPerSecond, IAMTimeline* timeline, IAMTimelineTrack* track)
{
    double mediaSpan = newMediaStop - newMediaStart;
    double span = newStop - newStart;
    if (mediaSpan >= span * 0.99999)
        return S_OK;
    // A medium without length has no slow-motion factor.
    if (!(mediaSpan > 0.0))
        return E_INVALIDARG;
    if (!timeline || !track)
        return E_POINTER;
    CComPtr<IAMTimelineObj> effect;
    HRESULT hr = createNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT, effect);
    if (FAILED(hr))
        return hr;
    effect->SetSubObjectGUIDB(CComBSTR(hostfx::kMultiEffectClsid));
    hr = effect->SetStartStop(ticksToRefTime(unitsPerSecond * newStart), ticksToRefTime(unitsPerSecond * newStop));
    if (FAILED(hr))
        return hr;
    ParamProperties properties(effect);
    properties.beginInt(hostfx::kEffectType, hostfx::kSlowMotionEffectType);
    properties.beginDouble(hostfx::kSlowMotionFactor, span / mediaSpan);
    properties.commit();
    CComPtr<IAMTimelineEffectable> effectable;
    hr = track->QueryInterface(IID_IAMTimelineEffectable, reinterpret_cast<void**>(&effectable));
    if (FAILED(hr))
        return hr;
    return effectable->EffectInsBefore(effect, kSlowMotionPriority);
}

HRESULT SrcClip::addEffectsToDES(IAMTimeline* timeline, IAMTimelineObj* trackNode, const RenderSettings& settings)
{
    if (!timeline || !trackNode)
        return E_POINTER;
    if (kind_ == kMusicClip || kind_ == kAudioClip)
        return S_OK;
    for (VideoEffect& effect : effects_)
        effect.addToDES(timeline, trackNode, settings);
    return S_OK;
}

HRESULT VideoEffect::addToDES(IAMTimeline* timeline, IAMTimelineObj* parent, const RenderSettings& settings)
{
    if (!timeline || !parent)
        return E_POINTER;
    if (!param_)
        return E_FAIL;
    CComPtr<IAMTimelineObj> node;
    HRESULT hr = param_->isTransition() ? insertTransition(timeline, parent, node)
                                       : insertEffect(timeline, parent, node);
    if (FAILED(hr))
        return hr;
    return configureNode(timeline, parent, node, settings);
}

HRESULT VideoEffect::insertTransition(IAMTimeline* timeline, IAMTimelineObj* parent, CComPtr<IAMTimelineObj>& node)
{
    HRESULT hr = createNode(timeline, TIMELINE_MAJOR_TYPE_TRANSITION, node);
    CComPtr<IAMTimelineTransable> transable;
    if (SUCCEEDED(hr))
        hr = parent->QueryInterface(IID_IAMTimelineTransable, reinterpret_cast<void**>(&transable));
    if (SUCCEEDED(hr))
        hr = transable->TransAdd(node);
    if (FAILED(hr) || !swapInputs_)
        return hr;
    CComQIPtr<IAMTimelineTrans> transition(node);
    if (transition)
        transition->SetSwapInputs(TRUE);
    return hr;
}

HRESULT VideoEffect::insertEffect(IAMTimeline* timeline, IAMTimelineObj* parent, CComPtr<IAMTimelineObj>& node)
{
    HRESULT hr = createNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT, node);
    CComPtr<IAMTimelineEffectable> effectable;
    if (SUCCEEDED(hr))
        hr = parent->QueryInterface(IID_IAMTimelineEffectable, reinterpret_cast<void**>(&effectable));
    if (SUCCEEDED(hr))
        hr = effectable->EffectInsBefore(node, kAppend);
    return hr;
}

HRESULT VideoEffect::configureNode(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                                   const RenderSettings& settings)
{
    if (!node)
        return E_POINTER;
    // The timeline must have its output group before effects are configured.
    CComPtr<IAMTimelineGroup> group;
    HRESULT hr = firstGroup(timeline, group);
    double frameRate = 0.0;
    if (SUCCEEDED(hr))
        hr = group->GetOutputFPS(&frameRate);
    if (SUCCEEDED(hr))
        hr = node->SetStartStop(secondsToRefTime(start_), secondsToRefTime(stop_));
    if (SUCCEEDED(hr) && !param_->getClsid().empty())
        hr = node->SetSubObjectGUIDB(CComBSTR(param_->getClsid()));
    if (FAILED(hr))
        return hr;
    return param_->applyToTimeline(timeline, parent, node, settings);
}

} // namespace destl
