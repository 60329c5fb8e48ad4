/*
 * Walks a timeline once with a visitor and turns its node records into a ProductionOutline: a
 * group decides whether the tracks after it are video, the innermost composition's user id picks
 * the kind of sound track, and sources, effects and transitions go to the most recently entered
 * track. Effect and transition nodes are named by componentName from their class identifier and
 * written properties. Each track's lists are sorted when the walk leaves it, and the outline's
 * queries merge the video tracks' lists into one time-ordered list.
 */
#include "host/productionoutline.h"

#include "effectspecs/xmleffectspecs.h"
#include "platform/mediatype.h"
#include "platform/timelinewalk.h"
#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/description.h"
#include "timeline/effectparam.h"
#include "timeline/hostcomponents.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Clips of one track that start within this of each other start together.
constexpr double kSameTime = 1e-6;

} // namespace

// Timeline times are integer ticks; dividing by kTicksPerSecond as a double keeps fractions of a
// second.
double tickSeconds(REFERENCE_TIME time)
{
    return static_cast<double>(time) / kTicksPerSecond;
}

// A property of the wanted name that has no keys is passed over, and the search goes on to later
// properties.
std::string propertyValue(const TimelineNodeRecord& node, const char16_t* name)
{
    const std::string wanted = wideToUtf8(name);
    for (const TimelinePropertyRecord& property : node.properties)
        if (property.name == wanted && !property.keys.empty())
            return property.keys.front().value;
    return std::string();
}

namespace {

bool hasProperty(const TimelineNodeRecord& node, const char16_t* name)
{
    const std::string wanted = wideToUtf8(name);
    return std::any_of(node.properties.begin(), node.properties.end(),
                       [&](const TimelinePropertyRecord& property) { return property.name == wanted; });
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Without a written type, a flash width marks the light flash; a type that is neither slow motion
// nor known to effectTypeName shows its number, as in "multi-effect 7".
std::string multiEffectName(const TimelineNodeRecord& node)
{
    const std::string type = propertyValue(node, hostfx::kEffectType);
    if (type.empty())
        return hasProperty(node, hostfx::kFlashWidth) ? "light flash" : "multi-effect";
    const int number = std::atoi(type.c_str());
    if (number == hostfx::kSlowMotionEffectType)
        return "slow motion";
    const std::string name = effectTypeName(number);
    return name.empty() ? "multi-effect " + type : name;
}

// The colour is read as a decimal number and shown as six hex digits of its low 24 bits: a written
// "255" becomes "colour fade #0000FF". A missing colour counts as black.
std::string colourMixName(const TimelineNodeRecord& node)
{
    const std::string colour = propertyValue(node, hostfx::kColor);
    if (colour.empty() || colour == "0")
        return "black fade";
    if (colour == "16777215")
        return "white fade";
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(std::atoi(colour.c_str())) & 0xFFFFFFu);
    return std::string("colour fade ") + hex;
}

} // namespace

// Known class identifiers are checked first, then transition kinds, shown in lower case, then
// named effects; anything else shows the text of its class identifier.
std::string componentName(const TimelineNodeRecord& node)
{
    const CLSID& clsid = node.subObject;
    if (clsid == CLSID_MultiEffect)
        return multiEffectName(node);
    if (clsid == CLSID_ColorMixEffect)
        return colourMixName(node);
    if (clsid == CLSID_PictureEffect)
        return "pan & zoom";
    if (clsid == CLSID_DxBasicImage)
        return propertyValue(node, hostfx::kGrayscale) == "1" ? "Grayscale" : "basic image";
    if (clsid == CLSID_DxBlur)
        return "Blur";
    if (clsid == CLSID_AudMixer)
        return "volume";
    if (clsid == CLSID_TextEffect)
        return "text";
    if (clsid == CLSID_AnimationPlayer)
        return "animation";
    if (std::string name = destl::transitionKindName(clsid); !name.empty())
        return lowerCase(name);
    if (std::string name = namedEffectName(clsid); !name.empty())
        return name;
    return clsidToText(clsid);
}

namespace {

template <class Item>
void sortByStart(std::vector<Item>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
}

// What the video tracks hold in one of their lists, all in time order.
template <class Item>
std::vector<Item> ofVideoTracks(const std::vector<OutlineTrack>& tracks, std::vector<Item> OutlineTrack::*list)
{
    // Each track's list is sorted already, but the combined list of several tracks needs its own
    // sort; equal starts keep track order.
    std::vector<Item> found;
    for (const OutlineTrack& track : tracks)
        if (track.kind == TrackKind::Video)
            found.insert(found.end(), (track.*list).begin(), (track.*list).end());
    sortByStart(found);
    return found;
}

// In a video group every track is video whatever its composition; elsewhere the innermost
// composition's id picks the sound kind, and any other id gives plain Audio.
TrackKind trackKind(bool video, LONG compositionId)
{
    if (video)
        return TrackKind::Video;
    switch (compositionId) {
    case destl::kSyncAudioComposition:
        return TrackKind::SyncSound;
    case destl::kMusicComposition:
        return TrackKind::Music;
    case destl::kSoundEffectComposition:
        return TrackKind::SoundEffects;
    default:
        return TrackKind::Audio;
    }
}

ClipKind clipKind(TrackKind track, const std::string& name)
{
    switch (track) {
    case TrackKind::Video:
        return name.empty() ? ClipKind::Colour : ClipKind::Video;
    case TrackKind::Music:
        return ClipKind::Music;
    case TrackKind::SoundEffects:
        return ClipKind::SoundEffect;
    default:
        return ClipKind::SyncSound;
    }
}

// Keeps context while the walk descends: whether the current group is video, a stack of open
// compositions' user ids, and a stack of open node types whose top is the parent of the node being
// entered.
class OutlineVisitor final : public TimelineVisitor {
public:
    explicit OutlineVisitor(ProductionOutline& outline) : outline_(outline) {}

    void visitTimeline(double) override {}

    void enterNode(const TimelineNodeRecord& node) override
    {
        switch (node.type) {
        case TIMELINE_MAJOR_TYPE_GROUP:
            videoGroup_ = node.mediaType.majortype == MEDIATYPE_Video;
            break;
        case TIMELINE_MAJOR_TYPE_COMPOSITE:
            compositions_.push_back(node.userId);
            break;
        case TIMELINE_MAJOR_TYPE_TRACK:
            outline_.tracks.push_back(
                OutlineTrack{trackKind(videoGroup_, compositions_.empty() ? 0 : compositions_.back()), {}, {}, {}, 0});
            break;
        case TIMELINE_MAJOR_TYPE_SOURCE:
            addClip(node);
            break;
        case TIMELINE_MAJOR_TYPE_EFFECT:
            addEffect(node);
            break;
        case TIMELINE_MAJOR_TYPE_TRANSITION:
            addTransition(node);
            break;
        }
        // The type is pushed only after the node is handled, so in addEffect parent() is the
        // enclosing node, not the effect itself.
        parents_.push_back(node.type);
    }

    void leaveNode(const TimelineNodeRecord& node) override
    {
        parents_.pop_back();
        if (node.type == TIMELINE_MAJOR_TYPE_COMPOSITE)
            compositions_.pop_back();
        if (node.type == TIMELINE_MAJOR_TYPE_TRACK)
            sortClips(outline_.tracks.back());
    }

private:
    TIMELINE_MAJOR_TYPE parent() const { return parents_.back(); }

    void addClip(const TimelineNodeRecord& node)
    {
        OutlineTrack& track = outline_.tracks.back();
        OutlineClip clip;
        clip.kind = clipKind(track.kind, node.mediaName);
        clip.start = tickSeconds(node.start);
        clip.stop = tickSeconds(node.stop);
        clip.mediaStart = tickSeconds(node.mediaStart);
        clip.mediaStop = tickSeconds(node.mediaStop);
        clip.name = node.mediaName;
        track.clips.push_back(clip);
        // Only video clips lengthen the picture; span counts every clip, so it is never less than
        // length.
        if (track.kind == TrackKind::Video)
            outline_.length = std::max(outline_.length, clip.stop);
        outline_.span = std::max(outline_.span, clip.stop);
        clipStart_ = clip.start;
    }

    // Times of an effect on a clip count from the clip's start; of one on a
    // track or a composition from the production's start.
    void addEffect(const TimelineNodeRecord& node)
    {
        // Example: an effect from 0 to 2 s on a clip starting at 10 s is recorded from 10 to 12 s.
        const double offset = parent() == TIMELINE_MAJOR_TYPE_SOURCE ? clipStart_ : 0.0;
        OutlineComponent effect{componentName(node), tickSeconds(node.start) + offset, tickSeconds(node.stop) + offset};
        // Effects of a non-video group's groups and compositions are dropped; a video group's go
        // to globalEffects in visiting order, never sorted.
        if (parent() == TIMELINE_MAJOR_TYPE_COMPOSITE || parent() == TIMELINE_MAJOR_TYPE_GROUP) {
            if (videoGroup_)
                outline_.globalEffects.push_back(effect);
            return;
        }
        OutlineTrack& track = outline_.tracks.back();
        // A picture effect retitles the colour clip it starts with, and is still listed below when
        // the track is video.
        if (node.subObject == CLSID_PictureEffect)
            namePicture(track, effect.start, propertyValue(node, hostfx::kPictureFile));
        if (effect.name == "slow motion")
            ++track.slowMotionClips;
        else if (track.kind == TrackKind::Video)
            track.effects.push_back(effect);
    }

    void addTransition(const TimelineNodeRecord& node)
    {
        // With no track yet the transition is not recorded; otherwise it goes to the track entered
        // last, even when its parent is not a track.
        if (outline_.tracks.empty())
            return;
        outline_.tracks.back().transitions.push_back(
            {componentName(node), tickSeconds(node.start), tickSeconds(node.stop)});
    }

    // The picture effect shows its picture over the colour clip it covers.
    static void namePicture(OutlineTrack& track, double start, const std::string& file)
    {
        // Only the first colour clip starting within kSameTime of the effect is renamed; with
        // none, nothing changes.
        for (OutlineClip& clip : track.clips)
            if (clip.kind == ClipKind::Colour && std::abs(clip.start - start) < kSameTime) {
                clip.kind = ClipKind::Picture;
                clip.name = file;
                return;
            }
    }

    static void sortClips(OutlineTrack& track)
    {
        sortByStart(track.clips);
        sortByStart(track.transitions);
        sortByStart(track.effects);
    }

    ProductionOutline& outline_;
    bool videoGroup_ = false;
    std::vector<LONG> compositions_;
    std::vector<TIMELINE_MAJOR_TYPE> parents_;
    double clipStart_ = 0;
};

} // namespace

double OutlineClip::rate() const
{
    // Example: 10 s of medium over a 5 s clip gives 2; a clip of zero or negative length gives 0.
    return length() > 0 ? (mediaStop - mediaStart) / length() : 0.0;
}

std::vector<OutlineClip> ProductionOutline::segments() const
{
    return ofVideoTracks(tracks, &OutlineTrack::clips);
}

std::vector<OutlineComponent> ProductionOutline::transitions() const
{
    return ofVideoTracks(tracks, &OutlineTrack::transitions);
}

std::vector<OutlineClip> ProductionOutline::clipsOf(ClipKind kind) const
{
    std::vector<OutlineClip> found;
    for (const OutlineTrack& track : tracks)
        for (const OutlineClip& clip : track.clips)
            if (clip.kind == kind)
                found.push_back(clip);
    sortByStart(found);
    return found;
}

std::vector<double> ProductionOutline::hardCuts() const
{
    // Segments of all video tracks are merged, so neighbours in time on different tracks are
    // compared. Example: 0–5 and 5–9 give a cut at 5; 0–5 and 4–9 overlap and give none; a gap
    // also counts.
    const std::vector<OutlineClip> all = segments();
    std::vector<double> cuts;
    for (size_t i = 1; i < all.size(); ++i)
        if (all[i].start >= all[i - 1].stop - kSameTime)
            cuts.push_back(all[i].start);
    return cuts;
}

HRESULT outlineProduction(IAMTimeline* timeline, ProductionOutline& outline)
{
    // Clearing first keeps nothing of an earlier production in a reused outline.
    outline = ProductionOutline();
    OutlineVisitor visitor(outline);
    return walkTimeline(timeline, visitor);
}
