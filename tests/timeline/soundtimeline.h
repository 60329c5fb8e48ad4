// Sound-effect clips written as the production writes them.
#pragma once

#include "timeline/description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The preview timeline of a description holding the clips, in order of start,
// spread over the tracks of its sound-effect composition.
inline CComPtr<IAMTimeline> writeSoundEffects(std::vector<destl::SrcClip> clips)
{
    std::sort(clips.begin(), clips.end());
    destl::Composition composition;
    composition.setKind(6);
    composition.distributeClips(clips, destl::kSoundEffectTrack);
    destl::TimeLine description;
    description.addAudioComposition(composition);
    CComPtr<IAMTimeline> timeline;
    EXPECT_EQ(S_OK, description.buildDES(&timeline, true));
    return timeline;
}
