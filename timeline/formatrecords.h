// The output formats the host hands to SetTimelineFormat, as its type library
// lays them out.
#pragma once

#include "platform/wintypes.h"

struct KX_VIDEO_FORMAT {
    ULONG bitRate;
    float frameRate;
    ULONG pixelDepth;
    ULONG width;
    ULONG height;
    int32_t keyFrame;
    float quality;
    ULONG asfProfile;
    LONG compression;
};

struct KX_AUDIO_FORMAT {
    ULONG sampleRate;
    ULONG channel;
    ULONG sampleSize;
};
