// What `kxhost make` reports about one production: the style, every call with
// its result, the make status, and what the written timeline holds: length,
// segments, transitions and hard cuts, pictures, effects and music clips. As
// a short text for a person and as JSON for a program.
#pragma once

#include "host/makejob.h"
#include "host/productionoutline.h"
#include "host/stylecatalog.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Names in order of first appearance, with how often each appears.
using NameCounts = std::vector<std::pair<std::string, int>>;

struct ProductionSummary {
    double length = 0;
    // Clips of the video tracks.
    int segments = 0;
    int videoClips = 0;
    int pictures = 0;
    int colourClips = 0;
    int transitions = 0;
    NameCounts transitionKinds;
    // Joints of two segments without a transition.
    int hardCuts = 0;
    // Over the whole production, in order; then those on clips.
    std::vector<std::string> globalEffects;
    NameCounts clipEffects;
    int slowMotionClips = 0;
    // The video clips' slowest and fastest playback rates.
    double slowestRate = 0;
    double fastestRate = 0;
    int musicClips = 0;
    int syncSoundClips = 0;

    int effects() const;
};

ProductionSummary summarizeProduction(const ProductionOutline& outline);
// One line: "5:18.4, 62 segments (6 pictures), 57 transitions, 4 hard cuts, ...".
std::string summaryLine(const ProductionSummary& summary);

// "KX_MAKE_NOT_ALL_IMAGES", ...: the names of the bits set.
std::vector<std::string> makeStatusNames(uint32_t status);

struct MakeReport {
    FoundStyle style;
    std::string project;
    // The project holds a video or a picture.
    bool projectHasMedia = true;
    MadeProduction made;
    // Set when the style wrote a timeline.
    bool written = false;
    ProductionSummary summary;
    std::vector<std::string> structureProblems;
    // The files written, empty when not asked for; and the timeline's save.
    std::string timelineFile;
    HRESULT saved = S_OK;
    std::string svgFile;
};

// What the written timeline holds: its outline, the structure check's
// problems (a timeline without groups, which shows nothing, is one), and
// the summary, all into the report.
void inspectProduction(IAMTimeline* timeline, MakeReport& report, ProductionOutline& outline);

// The failed call's HRESULT and what it means for that call in this make.
std::string describeFailure(const MakeReport& report);
void printReport(const MakeReport& report, std::ostream& out);
std::string reportJson(const MakeReport& report);
