/*
 * Runs a production construction for a style. Initialize builds the eight selector and compositor
 * stages through atComBoundary and resets the working values. constructProduction then begins the
 * video, prepares the music, lets the overridable buildSequence fill a WorkLists, composes music
 * sections when they are on, and passes everything to buildTimeline, reporting progress at 75 and
 * 80. The static helpers read host preferences, music-source and picture counts through queryHost,
 * and clamp duration ranges. passCount and limitDurations turn lengths into whole passes and a
 * bounded default.
 */
#include "style/genericstyle.h"

#include "platform/comboundary.h"
#include "platform/comptr.h"
#include "utils/progress.h"

namespace style {

GenericStyle::GenericStyle() = default;

GenericStyle::~GenericStyle() = default;

HRESULT GenericStyle::Initialize()
{
    // The lambda's result is this method's HRESULT.
    return atComBoundary([this] {
        // All eight are made before any is replaced: a style that cannot make
        // them all keeps the ones it had, and never holds a null stage.
        auto newCutPointSelector = std::make_unique<constr::CutPointSelector>();
        auto newMediaSelector = std::make_unique<constr::MediaSelector>();
        auto newTransitionSelector = std::make_unique<constr::TransitionSelector>();
        auto newImageComp = std::make_unique<effects::ImageComp>();
        auto newFlatComp = std::make_unique<effects::FlatComp>();
        auto newDecayComp = std::make_unique<effects::DecayComp>();
        auto newOneOffComp = std::make_unique<effects::OneOffComp>();
        auto newGlobalComp = std::make_unique<effects::GlobalComp>();

        workingTimeScale = kInitialTimeScale;
        musicLevel = kDefaultMusicLevel;
        musicLength = 0.0f;
        workingShuffle = 0.0f;
        cutPointSelector = std::move(newCutPointSelector);
        mediaSelector = std::move(newMediaSelector);
        transitionSelector = std::move(newTransitionSelector);
        imageComp = std::move(newImageComp);
        flatComp = std::move(newFlatComp);
        decayComp = std::move(newDecayComp);
        oneOffComp = std::move(newOneOffComp);
        globalComp = std::move(newGlobalComp);

        // The fresh media selector receives the stored shuffleLevel, clamped, and workingShuffle
        // takes that level in place of the 0 set just above.
        applyShuffle(static_cast<float>(shuffleLevel));
        // Runs last, so a derived style sees the new stages and the reset values.
        onInitialize();
        return S_OK;
    });
}

// Before the first Initialize there is no media selector; the level is kept
// for the coming construction all the same.
void GenericStyle::applyShuffle(float level)
{
    // Not above 0, NaN included, is no shuffle.
    const float clamped = unitLevel(level);
    if (mediaSelector)
        mediaSelector->setShuffle(clamped);
    workingShuffle = clamped;
}

HRESULT GenericStyle::GetMakeStat(LONG kind, double* value, double* other)
{
    // Only two null pointers are an error. A kind other than 1 or 2 leaves *value as it was, and
    // other is never written.
    if (!value && !other)
        return E_INVALIDARG;
    if (value && kind == 1)
        *value = effectCount;
    if (value && kind == 2)
        *value = transitionCount;
    return E_FAIL;
}

// Failures leave as exceptions; the construction request maps them.
void GenericStyle::constructProduction(const ConstructionContext& context, uint32_t* status,
                                       destl::TimeLine* description)
{
    context.video.beginProduction();
    // With music sections, each option flag applies its option in the order 100, 20, 10. Without
    // them, the music only gets musicLevel, 99 unless changed.
    if (context.flags & kPrefMusicSections) {
        if (context.flags & kPrefMusicOption100)
            context.music.applyOption100();
        if (context.flags & kPrefMusicOption20)
            context.music.applyOption20();
        if (context.flags & kPrefMusicOption10)
            context.music.applyOption10();
    } else {
        context.music.setLevel(musicLevel);
    }

    WorkLists lists;
    // Fills the lists and the make status. An exception here skips the music sections and the
    // timeline.
    buildSequence(context, lists, status);

    // Without music sections the production has no music clip.
    std::vector<MusicSectionRecord> musicSections;
    if (context.flags & kPrefMusicSections)
        constr::MusicSectionComposer().compose(musicSections, context.flags, context.music);
    // 75 marks a finished sequence and music sections; 80 marks a finished timeline.
    reportProgress(75, 100);
    buildTimeline(context, lists, musicSections, description);
    reportProgress(80, 100);
}

int GenericStyle::passCount(float length, int mediaCount) const
{
    // The negated test also throws for a NaN length.
    if (!(naturalLength > 0.0f))
        throw ConstructionError("the material has no natural length");
    const double passes = constr::MediaSelector::passesNeeded(length, naturalLength);
    if (!(passes <= constr::MediaSelector::maxPasses(mediaCount)))
        throw ConstructionError("too many passes over the material");
    // Whole passes are truncated: 2.7 gives 2, and anything under 1, such as 0.4, gives 1.
    return passes < 1.0 ? 1 : static_cast<int>(passes);
}

float GenericStyle::limitDurations(float natural, float music, UserPrefFlags flags, float* min, float* max,
                                   float* defaultLength)
{
    // Example with no flags, natural 60, music 45, min 10, max 120: max drops to 60, then to 45.
    // The default is the natural 60, clamped to 45, and 60 is returned.
    if (!(flags & kPrefNoNaturalCap) && natural < *max)
        *max = natural;
    if (music > 0.0f && !(flags & kPrefMusicOption100) && music < *max)
        *max = music;
    // When the caps pull the maximum under the minimum, the minimum wins.
    if (*max < *min)
        *max = *min;

    const bool followMusic = music > 0.0f && (flags & (kPrefUserLength | kPrefNoNaturalCap));
    *defaultLength = followMusic ? music : natural;
    const float unclamped = *defaultLength;
    if (*defaultLength < *min)
        *defaultLength = *min;
    if (*defaultLength > *max)
        *defaultLength = *max;
    return unclamped;
}

UserPrefFlags GenericStyle::preferenceFlags(IKXAppInfo* info)
{
    UserPrefFlags flags = 0;
    CComPtr<IUserPrefs> prefs;
    // When the query fails, flags stays 0. The call's own result is not checked.
    if (SUCCEEDED(queryHost(info, prefs)))
        prefs->getPreferenceFlags(&flags);
    return flags;
}

int GenericStyle::picturesWithoutExclusions(IKXAppInfo* info)
{
    CComPtr<ISourceList> sources;
    if (FAILED(queryHost(info, sources)))
        return 0;
    LONG count = 0;
    sources->getSourceCount(KX_SOURCE_TYPE_IMAGE, &count);
    // A negative or oversized count is treated as no pictures, so the loop never runs over a bad
    // length.
    if (count < 0 || count > kMaxHostListLength)
        return 0;
    LONG excluded = 0;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IKXMediaSource> picture;
        LONG exclusions = 0;
        // A picture that cannot be fetched keeps 0 exclusions and so counts as shown.
        if (SUCCEEDED(sources->getSource(KX_SOURCE_TYPE_IMAGE, i, &picture)) && picture)
            picture->GetCountExclusions(&exclusions);
        if (exclusions >= 1)
            ++excluded;
    }
    // Example: 5 pictures, 2 of them with exclusions, gives 3.
    return count - excluded;
}

} // namespace style
