// Whole keep-all productions written as timelines: every one passes the
// timeline's structure check, and one project with one seed always gives the
// same timeline.
#include "construction.h"
#include "timelineparts.h"

#include <random>

namespace {

struct StyleParameters {
    const char* name;
    // transitionLength and timeScale go to the style object unchanged, and speedRamp turns on the
    // cutting of long shots.
    float transitionLength;
    float timeScale;
    bool speedRamp;
};

// Shot lengths drawn around the 1.5 s a transition needs.
std::vector<Medium> randomMaterial(std::mt19937& random, int videos, int pictures)
{
    std::uniform_real_distribution<float> length(0.05f, 6.0f);
    std::uniform_int_distribution<int> shots(1, 12);
    std::vector<Medium> media;
    for (int v = 0; v < videos; ++v) {
        // Each video gets 1 to 12 shots, each between 0.05 and 6 s long.
        std::vector<float> lengths(static_cast<size_t>(shots(random)));
        for (float& l : lengths)
            l = length(random);
        media.push_back(videoOfShots("/v/" + std::to_string(v) + ".mp4", lengths));
        // A picture follows video v only for the first `pictures` videos, so pictures = 0 gives a
        // production of video alone.
        if (v < pictures)
            media.push_back(testPicture("/p/" + std::to_string(v) + ".png"));
    }
    return media;
}

// Intensity that wanders, now and then outside the level range the host
// should keep to.
Music wanderingMusic(std::mt19937& random)
{
    // 1200 samples, 0.5 s apart, cover 0 to 599.5 s with levels from -0.2 to 1.2.
    std::uniform_real_distribution<float> level(-0.2f, 1.2f);
    Music music = testMusic(600);
    for (int step = 0; step < 1200; ++step)
        music.intensity.push_back({static_cast<float>(step) * 0.5f, level(random)});
    return music;
}

TEST(KeepAllProduction, EveryProductionPassesTheStructureCheck)
{
    const StyleParameters styles[] = {
        {"hard cuts", 0, 1, false},
        {"one-second transitions", 1, 1, false},
        {"two-second transitions", 2, 1, false},
        {"scaled", 1, 0.6666667f, false},
        {"speed ramp", 0, 0.6666667f, true},
    };
    // The fixed seed makes every run repeat the same material, and each round and style draws the
    // next material from the one generator.
    std::mt19937 random(5);
    for (int round = 0; round < 60; ++round) {
        for (const StyleParameters& parameters : styles) {
            Project project = projectOf(randomMaterial(random, 6, round % 4), wanderingMusic(random));
            const UserPrefFlags none = 0;
            // Pictures are interleaved every fifth round and the user length counts on odd rounds,
            // while the shuffle bit is always set; its level is 0.7 every third round and 0
            // otherwise.
            project.preferences.flags = (round % 5 == 0 ? kPrefInterleavePictures : none) |
                                        (round % 2 ? kPrefUserLength : none) | kPrefShuffleGiven;
            project.preferences.shuffle = round % 3 == 0 ? 0.7 : 0.0;
            // The user length grows with the round, from 5 s in round 0 to 5 + 59 x 3.7 = 223.3 s
            // in round 59.
            project.preferences.userLength = 5.0f + static_cast<float>(round) * 3.7f;
            for (Medium& medium : project.media)
                medium.ownSound = true;
            Construction construction(project);
            construction.object().transitionLength = parameters.transitionLength;
            construction.object().timeScale = parameters.timeScale;
            construction.object().speedRamp = parameters.speedRamp;
            construction.object().transitions = {fadeTransition()};
            // The flash overlay runs in rounds 0, 7, 14 and so on.
            construction.object().flashOverlay = round % 7 == 0;
            ASSERT_EQ(S_OK, construction.construct()) << parameters.name << " round " << round;
            const WrittenTimeline written = construction.write();
            EXPECT_EQ(S_OK, written.result);
            EXPECT_THAT(written.problems, ::testing::IsEmpty()) << parameters.name << " round " << round;
        }
    }
}

Project variedProject(unsigned seed)
{
    // The generator's own seed is fixed, so the material is identical for every value of
    // preferences.seed.
    std::mt19937 random(3);
    Project project = projectOf(randomMaterial(random, 8, 4), wanderingMusic(random));
    for (Medium& medium : project.media)
        medium.ownSound = true;
    project.preferences.flags = kPrefUserLength | kPrefNoNaturalCap | kPrefMusicOption100 | kPrefShuffleGiven |
                                kPrefInterleavePictures;
    project.preferences.userLength = 150;
    project.preferences.shuffle = 0.8;
    project.preferences.seed = seed;
    return project;
}

std::string writtenProduction(const Project& project)
{
    Construction construction(project);
    construction.object().transitionLength = 1;
    // Two fade transitions and the GRAY global effect give the written timeline transitions and a
    // global effect to hold.
    construction.object().transitions = {fadeTransition(), fadeTransition()};
    construction.object().globalEffects = {namedEffect("GRAY")};
    EXPECT_EQ(S_OK, construction.construct());
    const WrittenTimeline written = construction.write();
    EXPECT_THAT(written.problems, ::testing::IsEmpty());
    return written.xml;
}

TEST(KeepAllProduction, OneProjectAndSeedAlwaysGiveTheSameTimeline)
{
    const std::string first = writtenProduction(variedProject(2000456));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, writtenProduction(variedProject(2000456)));
    // The material's order takes the seed modulo 1000, the pictures' motions
    // the whole seed.
    const std::string reduced = writtenProduction(variedProject(456));
    EXPECT_EQ(pictureEffectLines(false, first), pictureEffectLines(false, reduced));
    // The whole timelines still must differ, since the two seeds are not equal.
    EXPECT_NE(first, reduced);
    // 457 differs from 2000456 modulo 1000 as well, so the picture effect lines must change here.
    EXPECT_NE(pictureEffectLines(false, first), pictureEffectLines(false, writtenProduction(variedProject(457))));
}

} // namespace
