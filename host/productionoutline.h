// What a written timeline holds, as a person reads a production: its tracks
// with their clips (videos, pictures, plain colours, sound, music), the
// transitions between clips, the effects over clips and over the whole
// production, each component named as the host knows it ("fade", "white
// fade", "Cinema", "pan & zoom"). Read through the timeline's interfaces only.
#pragma once

#include "platform/des.h"

#include <string>
#include <vector>

enum class ClipKind { Video, Picture, Colour, SyncSound, Music, SoundEffect };

// Times in seconds on the production's time line.
struct OutlineClip {
    ClipKind kind = ClipKind::Video;
    double start = 0;
    double stop = 0;
    double mediaStart = 0;
    double mediaStop = 0;
    // The medium, the picture's file or the music section; empty for a colour.
    std::string name;

    double length() const { return stop - start; }
    // Seconds of the medium played per second of production.
    double rate() const;
};

// An effect or a transition.
struct OutlineComponent {
    std::string name;
    double start = 0;
    double stop = 0;
};

enum class TrackKind { Video, SyncSound, Music, SoundEffects, Audio };

struct OutlineTrack {
    TrackKind kind = TrackKind::Video;
    // Clips in time order.
    std::vector<OutlineClip> clips;
    std::vector<OutlineComponent> transitions;
    // On the track's clips: pan and zoom, and the like.
    std::vector<OutlineComponent> effects;
    // Clips slowed down by the slow-motion effect.
    int slowMotionClips = 0;
};

struct ProductionOutline {
    // How long the picture runs: the latest stop of a video track's clip.
    double length = 0;
    // The latest stop of any clip, sound included.
    double span = 0;
    std::vector<OutlineTrack> tracks;
    // Effects of the video group's compositions and the group itself, in the
    // timeline's order.
    std::vector<OutlineComponent> globalEffects;

    // The video group's clips of every track, in time order.
    std::vector<OutlineClip> segments() const;
    // Transitions of every video track, in time order.
    std::vector<OutlineComponent> transitions() const;
    std::vector<OutlineClip> clipsOf(ClipKind kind) const;
    // Where one segment meets the next without overlapping it: no transition
    // can join them.
    std::vector<double> hardCuts() const;
};

// The first failing read of the timeline gives its HRESULT.
HRESULT outlineProduction(IAMTimeline* timeline, ProductionOutline& outline);

struct TimelineNodeRecord;
// The component of an effect or transition node as the host knows it: "fade",
// "black fade", "Cinema", "pan & zoom", or the class identifier.
std::string componentName(const TimelineNodeRecord& node);
// A timeline time in seconds.
double tickSeconds(REFERENCE_TIME time);
// The first value of the property as written; empty when the node lacks it.
std::string propertyValue(const TimelineNodeRecord& node, const char16_t* name);
