// The test host serving the sequencing objects: a project of media built in
// code and the host's data processors over it, all handed back at the end.
#pragma once

#include "host/testhost.h"
#include "hostapi/hostrefs.h"
#include "platform/crand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// A video from `start` to `end` with the given usable ranges and cut points.
inline Medium videoMedium(float start, float end, std::vector<TimeSpan> usable, std::vector<float> cuts = {},
                          std::vector<TimeSpan> highlights = {})
{
    Medium medium;
    medium.file = medium.path = "/clips/video.mp4";
    medium.duration = end;
    medium.start = start;
    medium.end = end;
    medium.usable = std::move(usable);
    medium.shots = std::move(cuts);
    medium.highlights = std::move(highlights);
    medium.slices = {SliceData{0, end, {0.5f}, {}, {}}};
    return medium;
}

inline Medium pictureMedium(const std::string& file = "/pictures/p.png")
{
    Medium medium;
    medium.type = MediumType::Picture;
    medium.file = medium.path = file;
    return medium;
}

// Media numbered from 1 as their ids.
inline Project projectOfMedia(std::vector<Medium> media)
{
    Project project;
    project.file = "sequencing.json";
    for (size_t i = 0; i < media.size(); ++i)
        media[i].id = static_cast<LONG>(i) + 1;
    project.media = std::move(media);
    project.video = defaultVideoFormat();
    project.audio = defaultAudioFormat();
    return project;
}

class HostedMedia {
public:
    explicit HostedMedia(Project project) : host(std::move(project), CallLog::Kept)
    {
        video.reset(hostObject<IVideoData>(host.mediaDataHandle(&IKXMediaData::GetVideoDPHandle)));
        music.reset(hostObject<IMusicData>(host.mediaDataHandle(&IKXMediaData::GetMusicDPHandle)));
    }
    ~HostedMedia()
    {
        video.reset(nullptr);
        music.reset(nullptr);
        EXPECT_THAT(host.teardown(), ::testing::IsEmpty());
    }
    HostedMedia(const HostedMedia&) = delete;
    HostedMedia& operator=(const HostedMedia&) = delete;

    TestHost host;
    VideoDataRef video;
    MusicDataRef music;
};

// How many draws the generator made since it was seeded with `seed`, when the
// next one it gives is `next`; -1 when that is more than `limit`.
inline int drawsSince(unsigned seed, int next, int limit = 100000)
{
    crt::srand(seed);
    for (int draws = 0; draws <= limit; ++draws)
        if (crt::rand() == next)
            return draws;
    return -1;
}
