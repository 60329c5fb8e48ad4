#include "timeline/description.h"

#include "platform/codepage.h"

#include <iterator>

namespace {

// Copies the i-th element (counted from 1) into `out`.
template <class List, class Element>
bool copyElement(const List& list, Element& out, int index)
{
    if (index < 1 || static_cast<size_t>(index) > list.size())
        return false;
    out = *std::next(list.begin(), index - 1);
    return true;
}

CComBSTR fromProcessCodePage(const std::string& text)
{
    return CComBSTR(codePageToWide(CP_ACP, text));
}

} // namespace

namespace destl {

VideoEffect::VideoEffect(const VideoEffect& other)
    : TLObject(other), start(other.start), stop(other.stop), param(other.param ? other.param->clone() : nullptr),
      swapInputs(other.swapInputs)
{
}

VideoEffect& VideoEffect::operator=(const VideoEffect& other)
{
    if (this != &other) {
        start = other.start;
        stop = other.stop;
        param = other.param ? other.param->clone() : nullptr;
        swapInputs = other.swapInputs;
    }
    return *this;
}

bool VideoEffect::setParam(const EffectParam& effectParam)
{
    param = effectParam.clone();
    return true;
}

SrcClip::SrcClip(const OLECHAR* clipName) : name(clipName) {}

SrcClip::SrcClip(const std::string& clipName) : name(fromProcessCodePage(clipName)) {}

SrcClip::SrcClip(const OLECHAR* clipName, float mediaStart, float mediaStop, float start, float stop)
    : name(clipName), mediaStart(mediaStart), mediaStop(mediaStop), start(start), stop(stop)
{
}

SrcClip::SrcClip(const std::string& clipName, float mediaStart, float mediaStop, float start, float stop)
    : name(fromProcessCodePage(clipName)), mediaStart(mediaStart), mediaStop(mediaStop), start(start), stop(stop)
{
}

void SrcClip::setMediaTimes(float newMediaStart, float newMediaStop)
{
    mediaStart = newMediaStart;
    mediaStop = newMediaStop;
}

void SrcClip::setTimes(float newStart, float newStop)
{
    start = newStart;
    stop = newStop;
}

void SrcClip::setAllTimes(float newMediaStart, float newMediaStop, float newStart, float newStop)
{
    setMediaTimes(newMediaStart, newMediaStop);
    setTimes(newStart, newStop);
}

bool SrcClip::addEffect(const VideoEffect& effect)
{
    effects.push_back(effect);
    return true;
}

bool SrcClip::getEffect(VideoEffect& out, int index) const
{
    return copyElement(effects, out, index);
}

bool SrcClip::operator<(const SrcClip& other) const
{
    if (order != other.order)
        return order < other.order;
    return start < other.start;
}

Track::Track(const Track& other)
    : TLObject(other), editPoints(other.editPoints), clips(other.clips), effects(other.effects),
      clipsSorted(other.clipsSorted), kind(other.kind), volume(other.volume)
{
}

Track& Track::operator=(const Track& other)
{
    if (this != &other) {
        editPoints = other.editPoints;
        clips = other.clips;
        effects = other.effects;
        clipsSorted = other.clipsSorted;
        kind = other.kind;
        volume = other.volume;
        scanNumber = 0;
    }
    return *this;
}

bool Track::addClip(const SrcClip& clip)
{
    if (!clip.hasName())
        return false;
    clips.push_back(clip);
    return true;
}

bool Track::addEffect(const VideoEffect& effect)
{
    effects.push_back(effect);
    return true;
}

bool Track::getClip(SrcClip& out, int index) const
{
    return copyElement(clips, out, index);
}

bool Track::getEffect(VideoEffect& out, int index) const
{
    return copyElement(effects, out, index);
}

void Track::clearClips()
{
    clips.clear();
    scanNumber = 0;
}

void Track::clear()
{
    clearClips();
    effects.clear();
    editPoints.clear();
}

void Composition::addTrack(const Track& track)
{
    tracks.push_back(track);
}

bool Composition::addEffect(const VideoEffect& effect)
{
    effects.push_back(effect);
    return true;
}

bool Composition::getTrack(Track& out, int index) const
{
    return copyElement(tracks, out, index);
}

bool Composition::getEffect(VideoEffect& out, int index) const
{
    return copyElement(effects, out, index);
}

TimeLine::TimeLine() : videoGroup(new VideoGroup()), audioGroup(new AudioGroup()) {}

bool TimeLine::addVideoComposition(const Composition& composition)
{
    videoCompositions.push_back(composition);
    return true;
}

bool TimeLine::addAudioComposition(const Composition& composition)
{
    audioCompositions.push_back(composition);
    return true;
}

bool TimeLine::getVideoComposition(Composition& out, int index) const
{
    return copyElement(videoCompositions, out, index);
}

bool TimeLine::getAudioComposition(Composition& out, int index) const
{
    return copyElement(audioCompositions, out, index);
}

} // namespace destl
