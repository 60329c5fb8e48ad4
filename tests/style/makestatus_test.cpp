// The make status of keep-all constructions: pictures and highlights that did
// not make it into the production, music sections beyond the music sources,
// and the effect and transition counts.
#include "construction.h"
#include "timelineparts.h"

namespace {

// Shots at source 0-4 and 5-11 with the highlight, then a picture: one pass
// of 15 s.
Project material(TimeSpan highlight, float target, int sections = 0, int musicSources = 1)
{
    Medium video = videoOfShots("/v/a.mp4", {4, 6});
    // The highlight is given in source time, against shots at 0 to 4 and 5 to 11.
    video.highlights = {highlight};
    Project project = projectOf({video, testPicture("/p/b.png")});
    project.music = testMusic(600, sections);
    // resize shortens the music's source list or pads it with copies of one path, so a count of 0
    // empties the list.
    project.music.sources.resize(static_cast<size_t>(musicSources), "/music/more.mp3");
    // Flags are assigned, not ORed, as in withTarget.
    project.preferences.flags = kPrefUserLength | kPrefNoNaturalCap | kPrefMusicOption100;
    project.preferences.userLength = target;
    return project;
}

struct StatusCase {
    const char* name;
    Project project;
    uint32_t status;
};

TEST(MakeStatus, ReportsWhatTheProductionLeftOut)
{
    const StatusCase cases[] = {
        {"everything shown", material({1, 3}, 15), 0},
        {"a highlight across a cut", material({3, 6}, 15), KX_MAKE_NOT_ALL_HL},
        {"a highlight reaching outside the usable footage", material({10, 12}, 15), KX_MAKE_NOT_ALL_HL},
        {"a highlight within the tolerance of its selection", material({0, 4.00005f}, 15), 0},
        {"a highlight shown in two passes counts once", material({1, 3}, 30), 0},
        {"a picture the target cut off", material({1, 3}, 9), KX_MAKE_NOT_ALL_IMAGES},
        {"footage the target cut off", material({8, 10}, 7), KX_MAKE_NOT_ALL_HL | KX_MAKE_NOT_ALL_IMAGES},
        {"more sections than music sources", material({1, 3}, 15, 3, 2), KX_MAKE_HAD2REPEATMUSIC},
        {"as many sections as sources", material({1, 3}, 15, 2, 2), 0},
        {"no music sources", material({1, 3}, 15, 3, 0), 0},
    };
    // For {3, 6}, the highlight spans the excluded second 4 to 5. At 9 s the picture, which comes
    // after 10 s of shots, is cut off. At 7 s the second shot ends at source 8, losing both the
    // highlight at 8 to 10 and the picture.
    for (const StatusCase& c : cases) {
        Construction construction(c.project);
        ASSERT_EQ(S_OK, construction.construct()) << c.name;
        EXPECT_EQ(c.status, construction.makeStatus()) << c.name;
    }
}

TEST(MakeStatus, AHostWithoutASourceListHasNoMusicSourcesAndNoOwnSound)
{
    Project project = material({1, 3}, 15, 3, 1);
    project.media[0].ownSound = true;
    Construction construction(project);
    // The host answers the query for the source list with null, so the style must go on without
    // it.
    construction.host.returnNull("IKXAppInfo::QueryInterface(ISourceList)");
    ASSERT_EQ(S_OK, construction.construct());
    EXPECT_EQ(0u, construction.makeStatus());
    // Although the video has its own sound, no sync query is made when there is no source list.
    EXPECT_EQ(0, construction.host.callCount("IKXMediaSource::GetHasSync"));
    EXPECT_THAT(construction.write().problems, ::testing::IsEmpty());
}

TEST(MakeStatus, CountsTheEffectsAndEveryJointOfTheLastConstruction)
{
    Construction construction(material({1, 3}, 15));
    construction.object().transitionLength = 1;
    construction.object().transitions = {fadeTransition()};
    construction.object().globalEffects = {namedEffect("GRAY")};
    ASSERT_EQ(S_OK, construction.construct());
    double effects = 0;
    double transitions = 0;
    // Statistic 1 counts effects and statistic 2 counts joints.
    construction.style.makeStat()->GetMakeStat(1, &effects, nullptr);
    construction.style.makeStat()->GetMakeStat(2, &transitions, nullptr);
    // The picture's pan and zoom and the global effect.
    EXPECT_EQ(2.0, effects);
    // Two joints, hard cuts counted too.
    EXPECT_EQ(2.0, transitions);
}

} // namespace
