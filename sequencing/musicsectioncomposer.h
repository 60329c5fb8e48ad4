// The music sections laid under the production: every section that starts
// before the production ends, the one that reaches the end trimmed there with
// a fade-out, each optionally normalized. One record per music clip.
#pragma once

#include "hostapi/hostrefs.h"
#include "hostapi/userprefflags.h"

#include <string>
#include <utility>
#include <vector>

// Each time pair is (music time, production time) in seconds.
struct MusicSectionRecord {
    std::pair<float, float> P1;  // start
    std::pair<float, float> P2;  // fade-in start
    std::pair<float, float> P3;  // fade-in end
    std::pair<float, float> P4;  // fade-out start
    std::pair<float, float> P5;  // fade-out end
    float gain = 1.0f;
    std::pair<float, float> P6;  // end
    std::string sectionName;
    int sectionIndex = 0;
    // The host's tag of the section.
    int hostValue = 0;
};

namespace constr {

class MusicSectionComposer {
public:
    MusicSectionComposer() = default;
    virtual ~MusicSectionComposer() = default;

    // Appends the records of the music the music data processor holds, whose
    // length it reports is the production's end.
    void compose(std::vector<MusicSectionRecord>& records, UserPrefFlags flags, MusicDataRef music);

private:
    // Stops the section at the end L with a fade-out.
    static void trimAtEnd(MusicSectionRecord& record, float end);
    static float normalizingGain(MusicDataRef& music, int section);
};

} // namespace constr
