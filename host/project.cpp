/*
 * Works out a project's figures from its media: counts of videos and pictures, the videos' placed
 * length without exclusions, their usable length, and the formats used when the project names
 * none. Exclusions are merged before subtraction, so overlapping ones are not taken off twice.
 */
#include "host/project.h"

#include <algorithm>

namespace {

// Length of the union of the ranges, each cut to [from, to].
float coveredLength(std::vector<TimeSpan> ranges, float from, float to)
{
    // Sorting by start lets `reached` only move forward, so overlaps count once: [1,3] and [2,5]
    // within [0,10] give 2, then 3..5 gives 2, total 4.
    std::sort(ranges.begin(), ranges.end(), [](const TimeSpan& a, const TimeSpan& b) { return a.start < b.start; });
    float covered = 0;
    float reached = from;
    for (const TimeSpan& range : ranges) {
        float start = std::max(range.start, reached);
        float end = std::min(range.end, to);
        if (end > start) {
            covered += end - start;
            reached = end;
        }
    }
    return covered;
}

} // namespace

float Medium::nonExcludedLength() const
{
    // Pictures have no placed stretch to measure, so they add nothing to the reference length.
    if (!isVideo())
        return 0;
    return (end - start) - coveredLength(exclusions, start, end);
}

float Medium::usableLength() const
{
    float total = 0;
    for (const TimeSpan& range : usable)
        total += range.length();
    return total;
}

int Project::videoCount() const
{
    return static_cast<int>(std::count_if(media.begin(), media.end(), [](const Medium& m) { return m.isVideo(); }));
}

int Project::pictureCount() const
{
    // Any medium that is not a video counts as a picture.
    return static_cast<int>(media.size()) - videoCount();
}

float Project::referenceVideoLength() const
{
    float total = 0;
    for (const Medium& medium : media)
        total += medium.nonExcludedLength();
    return total;
}

float Project::usableVideoLength() const
{
    float total = 0;
    for (const Medium& medium : media)
        total += medium.usableLength();
    return total;
}

KX_VIDEO_FORMAT defaultVideoFormat()
{
    KX_VIDEO_FORMAT format{};
    format.bitRate = 6000000;
    format.frameRate = 25.0f;
    format.pixelDepth = 24;
    format.width = 720;
    format.height = 576;
    format.keyFrame = 1;
    format.quality = 1.0f;
    format.asfProfile = 0;
    format.compression = 0;
    return format;
}

KX_AUDIO_FORMAT defaultAudioFormat()
{
    return KX_AUDIO_FORMAT{44100, 2, 16};
}
