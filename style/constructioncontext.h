// What every stage of a construction reads besides the work lists: the host,
// its two data processors and the preference flags the construction started
// with.
#pragma once

#include "hostapi/hostrefs.h"
#include "hostapi/userprefflags.h"

namespace style {

struct ConstructionContext {
    // Kept without a reference, as the style keeps it.
    IKXAppInfo* appInfo;
    // The style's own wrappers: an empty one fetches its object from the
    // factory into the style's wrapper, for the stages after it.
    MusicDataRef& music;
    VideoDataRef& video;
    UserPrefFlags flags;
};

} // namespace style
