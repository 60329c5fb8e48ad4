// The make status of a finished sequence: whether every picture and every
// highlight made it into the production, and whether the music had to repeat.
#include "style/genericstyle.h"

#include "platform/comptr.h"
#include "sequencing/intervalreach.h"

namespace {

// A highlight counts as inside a selection within this much at either end.
constexpr double kContainTolerance = 0.0001;

// The selections of each medium, for the questions the make status asks.
class SelectionsByMedium {
public:
    SelectionsByMedium(const std::vector<TimeSlot>& selections, int mediaCount)
        : shown_(static_cast<size_t>(mediaCount), 0)
    {
        std::vector<std::vector<std::pair<double, double>>> spans(static_cast<size_t>(mediaCount));
        for (const TimeSlot& selection : selections) {
            if (selection.sourceIndex < 0 || selection.sourceIndex >= mediaCount)
                continue;
            const size_t medium = static_cast<size_t>(selection.sourceIndex);
            shown_[medium] = 1;
            spans[medium].emplace_back(selection.start - kContainTolerance, selection.end + kContainTolerance);
        }
        reach_.reserve(spans.size());
        for (auto& medium : spans)
            reach_.emplace_back(std::move(medium));
    }

    bool isShown(int medium) const { return shown_[static_cast<size_t>(medium)] != 0; }
    bool holds(int medium, const FloatPair& highlight) const
    {
        return reach_[static_cast<size_t>(medium)].reachUpTo(highlight.first) >= highlight.second;
    }

private:
    std::vector<char> shown_;
    std::vector<constr::IntervalReach> reach_;
};

} // namespace

namespace style {

// A highlight counts as shown once when it lies inside at least one selection
// of its medium, however many passes show that medium.
void GenericStyle::computeMakeStatus(const ConstructionContext& context, const WorkLists& lists, uint32_t* status)
{
    VideoDataRef& video = context.video;
    const int mediaCount = std::max(video.sourceCount(), 0);
    const int pictures = video.imageCount();
    // The music's passes over the material, as the cut-based stage counts
    // them; the keep-all stage leaves no music length, so one.
    const int passes = constr::MediaSelector::passCount(musicLength, naturalLength, mediaCount);
    const SelectionsByMedium shown(lists.sourceSelections, mediaCount);

    int64_t highlights = 0;
    int64_t contained = 0;
    int64_t picturesUsed = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (int medium = 0; medium < mediaCount; ++medium) {
            video.selectSource(medium);
            if (video.isVideoSource(medium)) {
                for (const FloatPair& highlight : video.highlights()) {
                    ++highlights;
                    if (shown.holds(medium, highlight))
                        ++contained;
                }
            } else if (shown.isShown(medium)) {
                ++picturesUsed;
            }
        }
    }

    uint32_t bits = 0;
    if (highlights != contained)
        bits |= KX_MAKE_NOT_ALL_HL;
    if (picturesUsed != static_cast<int64_t>(passes) * pictures)
        bits |= KX_MAKE_NOT_ALL_IMAGES;
    if (passes > 1)
        bits |= KX_MAKE_HAD2REPEAT;
    const int musicSources = musicSourceCount(context.appInfo);
    if (context.music.sectionCount() > musicSources && musicSources != 0)
        bits |= KX_MAKE_HAD2REPEATMUSIC;
    *status = bits;
    effectCount = static_cast<int>(lists.placedEffects.size());
    transitionCount = static_cast<int>(lists.jointTransitions.size());
}

// A host without a source list has no music sources.
int GenericStyle::musicSourceCount(IKXAppInfo* info)
{
    CComPtr<ISourceList> sources;
    LONG count = 0;
    if (SUCCEEDED(queryHost(info, sources)))
        sources->getSourceCount(KX_SOURCE_TYPE_MUSIC, &count);
    return count;
}

} // namespace style
