// The music sections laid under the production, one music clip each.
#pragma once

#include <string>
#include <utility>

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
