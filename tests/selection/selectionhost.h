// The test host serving the selectors: media and music built in code, the
// host's data processors and its object factory, and at the end the check
// that every host object came back exactly once.
#pragma once

#include "tests/sequencing/hostedmedia.h"
#include "timeline/timeslot.h"

#include <sstream>
#include <string>
#include <vector>

// Music of `length` seconds with a steady tempo and intensity.
inline Music steadyMusic(float length, float tempo = 120.0f, float intensity = 0.5f)
{
    Music music;
    music.sources = {"/music/song.mp3"};
    music.length = length;
    music.tempo = {{0, tempo}, {length, tempo}};
    music.intensity = {{0, intensity}, {length, intensity}};
    return music;
}

// Samples of one value at the given times.
inline std::vector<Sample> samplesAt(const std::vector<float>& times, float value = 1.0f)
{
    std::vector<Sample> samples;
    for (float time : times)
        samples.push_back({time, value});
    return samples;
}

inline Project projectOf(std::vector<Medium> media, Music music)
{
    Project project = projectOfMedia(std::move(media));
    project.music = std::move(music);
    return project;
}

// The host with its factory installed, as a construction has it: an empty
// wrapper fetches from it.
class SelectionHost : public HostedMedia {
public:
    explicit SelectionHost(Project project) : HostedMedia(std::move(project))
    {
        setInterfaceFactory(
            hostObject<IKXInterfaceObjectFactory>(host.mediaDataHandle(&IKXMediaData::GetInterfaceObjectFactory)));
    }
    ~SelectionHost() { setInterfaceFactory(nullptr); }
};

// "0 2 4 8": the segments' ends, each shared end once.
inline std::string cutsText(const std::vector<TimeSlot>& segments)
{
    std::ostringstream out;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i == 0)
            out << segments[i].start;
        out << ' ' << segments[i].end;
    }
    return out.str();
}
