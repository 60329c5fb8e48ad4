/*
 * Stores and copies the elements of the production description. Each add appends a copy, and each
 * get copies out the element at a 1-based index through copyElement. Copies of effects clone the
 * parameter, so no two effects share one. Copies of tracks leave their scan mark behind, since it
 * points into the source track's clip list.
 */
#include "timeline/description.h"

#include "platform/codepage.h"

#include <iterator>

namespace {

// Copies the i-th element (counted from 1) into `out`.
template <class List, class Element>
bool copyElement(const List& list, Element& out, int index)
{
    // Index 0, a negative index or one past the size gives false and leaves `out` untouched. For a
    // list of 3, index 3 copies the last element and 4 fails.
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

// The parameter is cloned as its own derived kind, so each copy owns its parameter.
VideoEffect::VideoEffect(const VideoEffect& other)
    : TLObject(other), start_(other.start_), stop_(other.stop_), param_(other.param_ ? other.param_->clone() : nullptr),
      swapInputs_(other.swapInputs_)
{
}

VideoEffect& VideoEffect::operator=(const VideoEffect& other)
{
    if (this != &other) {
        start_ = other.start_;
        stop_ = other.stop_;
        // A source without a parameter leaves this effect with none, releasing any it had.
        param_ = other.param_ ? other.param_->clone() : nullptr;
        swapInputs_ = other.swapInputs_;
    }
    return *this;
}

bool VideoEffect::setParam(const EffectParam& effectParam)
{
    param_ = effectParam.clone();
    return true;
}

SrcClip::SrcClip(const OLECHAR* clipName) : name_(clipName) {}

// The conversion goes through CP_ACP, the process code page.
SrcClip::SrcClip(const std::string& clipName) : name_(fromProcessCodePage(clipName)) {}

SrcClip::SrcClip(const OLECHAR* clipName, float mediaStart, float mediaStop, float start, float stop)
    : name_(clipName), mediaStart_(mediaStart), mediaStop_(mediaStop), start_(start), stop_(stop)
{
}

SrcClip::SrcClip(const std::string& clipName, float mediaStart, float mediaStop, float start, float stop)
    : name_(fromProcessCodePage(clipName)), mediaStart_(mediaStart), mediaStop_(mediaStop), start_(start), stop_(stop)
{
}

void SrcClip::setMediaTimes(float newMediaStart, float newMediaStop)
{
    mediaStart_ = newMediaStart;
    mediaStop_ = newMediaStop;
}

void SrcClip::setTimes(float newStart, float newStop)
{
    start_ = newStart;
    stop_ = newStop;
}

void SrcClip::setAllTimes(float newMediaStart, float newMediaStop, float newStart, float newStop)
{
    setMediaTimes(newMediaStart, newMediaStop);
    setTimes(newStart, newStop);
}

bool SrcClip::addEffect(const VideoEffect& effect)
{
    effects_.push_back(effect);
    return true;
}

bool SrcClip::getEffect(VideoEffect& out, int index) const
{
    return copyElement(effects_, out, index);
}

bool SrcClip::operator<(const SrcClip& other) const
{
    // Clips of order 2 at 5 s and order 1 at 9 s sort with order 1 first. With equal orders the
    // earlier start wins, and the default order -1 sorts before any order of 0 or more.
    if (order_ != other.order_)
        return order_ < other.order_;
    return start_ < other.start_;
}

// scanNumber_ and scanResume_ keep their defaults, because the iterator would point into the other
// track's clip list.
Track::Track(const Track& other)
    : TLObject(other), editPoints_(other.editPoints_), clips_(other.clips_), effects_(other.effects_),
      clipsSorted_(other.clipsSorted_), kind_(other.kind_), volume_(other.volume_)
{
}

Track& Track::operator=(const Track& other)
{
    if (this != &other) {
        editPoints_ = other.editPoints_;
        clips_ = other.clips_;
        effects_ = other.effects_;
        clipsSorted_ = other.clipsSorted_;
        kind_ = other.kind_;
        volume_ = other.volume_;
        // The copied clips replace the list the resume iterator pointed into, so the scan mark is
        // reset as in clearClips.
        scanNumber_ = 0;
    }
    return *this;
}

bool Track::addClip(const SrcClip& clip)
{
    // hasName checks the length, so an empty name is refused as well as a null one.
    if (!clip.hasName())
        return false;
    clips_.push_back(clip);
    return true;
}

bool Track::addEffect(const VideoEffect& effect)
{
    effects_.push_back(effect);
    return true;
}

bool Track::getClip(SrcClip& out, int index) const
{
    return copyElement(clips_, out, index);
}

bool Track::getEffect(VideoEffect& out, int index) const
{
    return copyElement(effects_, out, index);
}

void Track::clearClips()
{
    clips_.clear();
    // The resume iterator pointed into the cleared list, so the scan number is zeroed with it.
    scanNumber_ = 0;
}

void Track::clear()
{
    clearClips();
    effects_.clear();
    editPoints_.clear();
}

void Composition::addTrack(const Track& track)
{
    tracks_.push_back(track);
}

bool Composition::addEffect(const VideoEffect& effect)
{
    effects_.push_back(effect);
    return true;
}

bool Composition::getTrack(Track& out, int index) const
{
    return copyElement(tracks_, out, index);
}

bool Composition::getEffect(VideoEffect& out, int index) const
{
    return copyElement(effects_, out, index);
}

// Both groups exist from construction, so getVideoGroup and getAudioGroup dereference without a
// check.
TimeLine::TimeLine() : videoGroup_(new VideoGroup()), audioGroup_(new AudioGroup()) {}

bool TimeLine::addVideoComposition(const Composition& composition)
{
    videoCompositions_.push_back(composition);
    return true;
}

bool TimeLine::addAudioComposition(const Composition& composition)
{
    audioCompositions_.push_back(composition);
    return true;
}

bool TimeLine::getVideoComposition(Composition& out, int index) const
{
    return copyElement(videoCompositions_, out, index);
}

bool TimeLine::getAudioComposition(Composition& out, int index) const
{
    return copyElement(audioCompositions_, out, index);
}

} // namespace destl
