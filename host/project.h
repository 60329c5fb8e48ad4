// What the test host serves: the user's media, music, preferences and output
// formats, as read from a project file (docs/project-format.md).
#pragma once

#include "hostapi/hostinterfaces.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct TimeSpan {
    float start;
    float end;

    float length() const { return end - start; }
};

struct Sample {
    float time;
    float value;
};

// A descriptor slice of a video.
struct SliceData {
    double start = 0;
    double end = 0;
    std::vector<float> features;
    std::vector<uint16_t> signature;
    std::vector<std::vector<float>> featureLists;
};

// Edges in 0..1 of the picture's width and height.
struct KeyRect {
    float left;
    float top;
    float right;
    float bottom;
};

enum class MediumType { Video, Picture };

struct Medium {
    MediumType type = MediumType::Video;
    // As written in the project file, and resolved against the file's folder.
    std::string path;
    std::string file;
    LONG id = 0;
    // Length of the whole file, and the stretch of it the user placed.
    float duration = 0;
    float start = 0;
    float end = 0;
    std::vector<TimeSpan> usable;
    std::vector<float> shots;
    std::vector<TimeSpan> highlights;
    std::vector<TimeSpan> exclusions;
    bool ownSound = false;
    std::vector<SliceData> slices;
    // Pictures only.
    double rotation = 0;
    LONG motionMode = 0;
    std::vector<KeyRect> keyRects;
    KeyRect region{0, 0, 1, 1};

    bool isVideo() const { return type == MediumType::Video; }
    // The placed stretch without the user's exclusions.
    float nonExcludedLength() const;
    float usableLength() const;
};

// (music time, production time).
struct TimePair {
    float first;
    float second;
};

struct MusicSection {
    std::string name;
    LONG tag = 0;
    int16_t low = 0;
    int16_t high = 0;
    // Start, fade-in start, fade-in end, fade-out start, fade-out end, end.
    std::array<TimePair, 6> times{};
};

struct Music {
    std::vector<std::string> sources;
    float length = 0;
    std::vector<MusicSection> sections;
    std::vector<Sample> intensity;
    std::vector<Sample> tempo;
    std::vector<Sample> cutCandidates;
    std::vector<Sample> events;
};

struct Preferences {
    UINT flags = 0;
    float userLength = 0;
    // Empty: the host succeeds without writing the level.
    std::optional<double> shuffle;
    UINT seed = 0;
};

struct Project {
    std::string file;
    std::vector<Medium> media;
    Music music;
    Preferences preferences;
    KX_VIDEO_FORMAT video{};
    KX_AUDIO_FORMAT audio{};

    int videoCount() const;
    int pictureCount() const;
    // What GetRefVideoDuration reports: the videos without their exclusions.
    float referenceVideoLength() const;
    float usableVideoLength() const;
};

// The output formats of a project that names none.
KX_VIDEO_FORMAT defaultVideoFormat();
KX_AUDIO_FORMAT defaultAudioFormat();
