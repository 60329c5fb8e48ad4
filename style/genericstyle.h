// The generic production engine: the stage objects, the working values of a
// construction and the stage sequence of the production driver.
#pragma once

#include "selection/cutpointselector.h"
#include "selection/mediaselector.h"
#include "selection/transitionselector.h"
#include "sequencing/compositors.h"
#include "sequencing/imagecomp.h"
#include "sequencing/musicsectioncomposer.h"
#include "style/stylebase.h"
#include "timeline/worklists.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace destl {
class SrcClip;
}

namespace style {

class GenericStyle : public StyleBase {
public:
    // Re-creates the stage objects and resets the working values; the style's
    // parameters and what carries over between constructions stay.
    HRESULT Initialize() override;
    // Kind 1: effects, kind 2: transitions of the last construction. E_FAIL
    // after writing too: callers read the value whatever the result.
    HRESULT GetMakeStat(LONG kind, double* value, double* other) override;

protected:
    GenericStyle();
    ~GenericStyle() override;

    // Clamps to [0, 1] and hands the level to the media selector.
    void applyShuffle(float level) override;
    // The range of a production cut to the music: the natural length is the
    // pictures at the cut point selector's average shot length and the video
    // at the working time scale; the working values stay as they are.
    void computeDurationRange(IKXAppInfo* appInfo, float* min, float* max, float* defaultLength) override;
    void constructProduction(const ConstructionContext& context, uint32_t* status,
                             destl::TimeLine* description) override;
    virtual void onInitialize() = 0;

    // The stages of a construction. The lists come in empty. The generic
    // sequence stage cuts the music at its cut candidates (progress 5), fills
    // the segments with footage and pictures (10), chooses the transitions
    // (70), lets all five compositors place their effects and computes the
    // make status.
    virtual void buildSequence(const ConstructionContext& context, WorkLists& lists, uint32_t* status);
    virtual void selectCutPoints(const ConstructionContext& context, WorkLists& lists);
    virtual void selectMedia(const ConstructionContext& context, WorkLists& lists, double timeScale);
    virtual void selectTransitions(const ConstructionContext& context, WorkLists& lists);
    virtual void applyCompositors(const ConstructionContext& context, WorkLists& lists);
    virtual void buildTimeline(const ConstructionContext& context, const WorkLists& lists,
                               const std::vector<MusicSectionRecord>& musicSections, destl::TimeLine* description);

    // Fits a copy of a video clip to serve as the clip's own sound; false when
    // it would have to play more than 50 times slower.
    bool fitSyncAudio(destl::SrcClip& clip) const;
    // Widens a sound clip by 0.1 s at both ends, at the start only where there
    // is room.
    static void padAudioClip(destl::SrcClip& clip);
    // The make status bits and the effect and transition counts of a finished
    // sequence.
    void computeMakeStatus(const ConstructionContext& context, const WorkLists& lists, uint32_t* status);
    // Whole passes over the material of one natural length that `length`
    // needs: a shortfall under 2 % of a pass adds none; at least 1. Throws
    // ConstructionError for a natural length that is not above 0, and for more
    // passes than MediaSelector::maxPasses allows.
    int passCount(float length, int mediaCount) const;
    static int musicSourceCount(IKXAppInfo* appInfo);
    // The host's preference flags now; 0 when it gives none.
    static UserPrefFlags preferenceFlags(IKXAppInfo* appInfo);
    // Pictures the user did not exclude (a picture with an exclusion is not
    // shown).
    static int picturesWithoutExclusions(IKXAppInfo* appInfo);
    // The steps every duration range ends with: the natural length caps the
    // maximum unless the flags say otherwise, music does too, the maximum is at
    // least the minimum; the default follows the music when the user chose the
    // length or the natural length does not cap, else the natural length.
    // Gives the default before it is clamped into the range.
    static float limitDurations(float natural, float music, UserPrefFlags flags, float* min, float* max,
                                float* defaultLength);

    // Handed to the music data processor when music sections are off.
    static constexpr float kDefaultMusicLevel = 99.0f;
    // Seconds one showing of a picture lasts, unless a duration range says
    // otherwise.
    static constexpr float kDefaultPictureDuration = 5.0f;
    // The generic time scale, until a duration range takes the style's own.
    static constexpr double kInitialTimeScale = 0.5;

    // The value within [0, 1]; not above 0, NaN included, gives 0.
    static float unitLevel(float value) { return value > 1.0f ? 1.0f : value > 0.0f ? value : 0.0f; }

    float musicLevel = kDefaultMusicLevel;
    float musicLength = 0.0f;
    // The shuffle level of the coming construction, in [0, 1].
    float workingShuffle = 0.0f;
    // Of the last construction that reached its make status.
    int transitionCount = 0;
    int effectCount = 0;
    std::unique_ptr<constr::CutPointSelector> cutPointSelector;
    std::unique_ptr<constr::MediaSelector> mediaSelector;
    std::unique_ptr<constr::TransitionSelector> transitionSelector;
    std::unique_ptr<effects::ImageComp> imageComp;
    std::unique_ptr<effects::FlatComp> flatComp;
    std::unique_ptr<effects::DecayComp> decayComp;
    std::unique_ptr<effects::OneOffComp> oneOffComp;
    std::unique_ptr<effects::GlobalComp> globalComp;
    bool keepClipSpeed = false;
    float pictureDuration = kDefaultPictureDuration;
    double workingTimeScale = kInitialTimeScale;
    // One pass over all the material.
    float naturalLength = 0.0f;

private:
    // What the steps of buildTimeline share.
    struct TimelineBuild;
    // The steps of buildTimeline, in the order they run.
    static void addMusic(TimelineBuild& build, const std::vector<MusicSectionRecord>& musicSections);
    void addClips(TimelineBuild& build) const;
    static void addTransitions(TimelineBuild& build);
    static void addProductionEffects(TimelineBuild& build);
    static void addSoundEffects(TimelineBuild& build);
};

} // namespace style
