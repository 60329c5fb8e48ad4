// The timeline builder: the production description made from the work lists
// and the music records, with the clips laid out onto their tracks.
#include "construction.h"
#include "timelineparts.h"

#include "tests/support/scopedregistry.h"

namespace {

// Takes an end rather than a length: slot(2, 7, 0, 11) starts at 2 with length 5, medium index 0
// and source id 11. The -1 defaults leave medium and source unset, as the cut segments use.
TimeSlot slot(float start, float end, int medium = -1, int id = -1, bool picture = false)
{
    TimeSlot made(start, end - start, medium);
    made.sourceId = id;
    made.isPicture = picture;
    return made;
}

// Media: a video with its own sound, a picture, a video without sound.
Project threeMedia()
{
    // The ids 11, 12 and 13 reappear as user= in the descriptions, and the media's order 0, 1, 2
    // is the medium index given to slot.
    Medium withSound = videoOfShots("/v/a.mp4", {30});
    withSound.ownSound = true;
    withSound.id = 11;
    Medium picture = testPicture("/p/b.png");
    picture.id = 12;
    Medium silent = videoOfShots("/v/c.mp4", {30});
    silent.id = 13;
    Project project = projectOf({withSound, picture, silent});
    // The section tags 7 and 8 reappear as user= on the music clips, and the section names become
    // the clip names.
    project.music.sections = {MusicSection{"Verse", 7, 0, 0, {}}, MusicSection{"Chorus", 8, 0, 0, {}}};
    return project;
}

// The six time pairs are copied into P1 to P6 in order. The gain reappears as level= and the tag
// as user= on the music clip, as 0.5 and 7 do in the first test.
MusicSectionRecord musicRecord(const std::array<std::pair<float, float>, 6>& times, float gain, int index, int tag)
{
    MusicSectionRecord record;
    record.P1 = times[0];
    record.P2 = times[1];
    record.P3 = times[2];
    record.P4 = times[3];
    record.P5 = times[4];
    record.P6 = times[5];
    record.gain = gain;
    record.sectionIndex = index;
    record.hostValue = tag;
    return record;
}

class TimelineBuilder : public ::testing::Test {
protected:
    // Constructs once so the style holds music and video data; each build then runs only
    // buildTimeline on lists the test gives.
    TimelineBuilder() : construction(threeMedia()) { EXPECT_EQ(S_OK, construction.construct()); }

    // The context is made from the host's app info and the data the construction left in the
    // style, so each build sees the same media as threeMedia.
    std::string build(BuiltSequence lists)
    {
        TestStyle& style = construction.object();
        return describeBuilt([&](destl::TimeLine* description) {
            const style::ConstructionContext context{construction.host.appInfo(), style.musicData, style.videoData, 0};
            style.buildTimeline(context, lists, lists.musicSections, description);
        });
    }

    static void disableSoundEffects(DWORD value) { setSoundEffectsSwitch(value); }

    // Declared before the construction, so it is made first and destroyed last.
    ScopedRegistryFolder registry;
    Construction construction;
};

TEST_F(TimelineBuilder, MakesTheVideoSyncAudioMusicAndSoundEffectCompositions)
{
    BuiltSequence lists;
    // The third segment starts at 9, overlapping the second by 1 s. The second joint's fade sits
    // in that overlap as effect 9-10 FADE, while the first joint, nullptr, has none.
    lists.cutSegments = {slot(0, 5), slot(5, 10), slot(9, 14)};
    // The picture's selection has zero length, and it is expected as a "Color" clip whose media
    // span takes the segment's 5 s.
    lists.sourceSelections = {slot(2, 7, 0, 11), slot(0, 0, 1, 12, true), slot(0, 5, 2, 13)};
    lists.jointTransitions = {nullptr, fadeTransition()};
    // PAN, placed on clip 1, is expected under the Color clip, and GRAY, with -1, on the whole
    // video composition.
    lists.placedEffects = {{namedEffect("PAN"), {5, 10}, 1}, {namedEffect("GRAY"), {0, 14}, -1}};
    lists.musicSections = {musicRecord({{{2, 0}, {2, 0}, {2, 0}, {10, 8}, {12, 10}, {12, 10}}}, 0.5f, 0, 7),
                   musicRecord({{{20, 10}, {21, 11}, {22, 12}, {30, 20}, {31, 21}, {32, 22}}}, 1, 1, 8)};
    // The clip after the transition is laid out onto the transitions' track;
    // the sound of the first clip is padded at its end only, as it starts at 0.
    EXPECT_EQ("video kind=- effects=1\n"
              "  effect 0-14 GRAY\n"
              "  track kind=1\n"
              "    clip \"/v/a.mp4\" kind=2 0-5 media=2-7 order=0 user=11 rate=1\n"
              "    clip \"Color\" kind=1 5-10 media=0-5 order=1 user=12 rate=1 colour=0\n"
              "      effect 5-10 PAN\n"
              "  track kind=1\n"
              "    clip \"/v/c.mp4\" kind=2 9-14 media=0-5 order=2 user=13 rate=1\n"
              "    effect 9-10 FADE\n"
              "audio kind=4 effects=0\n"
              "  track kind=8\n"
              "    clip \"/v/a.mp4\" kind=16 0-5.1 media=2-7.1 order=0 user=11 rate=1\n"
              "  track kind=8\n"
              "audio kind=5 effects=0\n"
              "  track kind=2\n"
              "    clip \"Verse\" kind=4 0-10 media=0-10 order=0 user=7 rate=1 envelope=0,0,8,10 level=0.5\n"
              "    clip \"Chorus\" kind=4 10-22 media=0-12 order=1 user=8 rate=1 envelope=1,2,10,11 level=1\n"
              "  track kind=2\n"
              "audio kind=6 effects=0\n",
              build(lists));
}

TEST_F(TimelineBuilder, WithoutTransitionsTheClipsStayOnOneTrack)
{
    BuiltSequence lists;
    lists.cutSegments = {slot(0, 5), slot(5, 10)};
    // The same medium twice with nullptr at the joint keeps both clips on one track.
    lists.sourceSelections = {slot(0, 5, 2, 13), slot(10, 15, 2, 13)};
    lists.jointTransitions = {nullptr};
    const std::string description = build(lists);
    EXPECT_EQ("video kind=- effects=0\n"
              "  track kind=1\n"
              "    clip \"/v/c.mp4\" kind=2 0-5 media=0-5 order=0 user=13 rate=1\n"
              "    clip \"/v/c.mp4\" kind=2 5-10 media=10-15 order=1 user=13 rate=1\n",
              description.substr(0, description.find("audio")));
}

struct SyncCase {
    const char* name;
    TimeSlot segment;
    TimeSlot selection;
    bool keepClipSpeed;
    const char* sound;
};

TEST_F(TimelineBuilder, AClipsOwnSoundIsFittedToTheClip)
{
    // Slowed: a 4 s segment showing 2 s of media gives rate=2, and 0.1 s padding on each side
    // gives 11.9-16.1. Sped up: the 4 s selection is cut to the 2 s clip plus padding, media
    // 2.9-5.1. A 120 s segment over 2 s of media is 60 times slower, past 50, so there is no
    // sound.
    const SyncCase cases[] = {
        {"slowed down: the sound slows alike", slot(12, 16), slot(3, 5, 0, 11), false,
         "11.9-16.1 media=2.9-7.1 order=0 user=11 rate=2"},
        {"sped up: the sound is cut at the clip's length", slot(12, 14), slot(3, 7, 0, 11), false,
         "11.9-14.1 media=2.9-5.1 order=0 user=11 rate=1"},
        {"the style keeps clip speed: the media span stays", slot(12, 16), slot(3, 5, 0, 11), true,
         "11.9-16.1 media=2.9-5.1 order=0 user=11 rate=1"},
        {"more than 50 times slower: no sound", slot(12, 132), slot(3, 5, 0, 11), false, nullptr},
        {"no room before the start: padded at the end only", slot(0.05f, 2.05f), slot(0.05f, 2.05f, 0, 11), false,
         "0.05-2.15 media=0.05-2.15 order=0 user=11 rate=1"},
    };
    for (const SyncCase& c : cases) {
        // Each case sets the flag on the fixture's one style object, so no case depends on the one
        // before.
        construction.object().keepClipSpeed = c.keepClipSpeed;
        BuiltSequence lists;
        lists.cutSegments = {c.segment};
        lists.sourceSelections = {c.selection};
        const std::string description = build(lists);
        // Cutting at the music composition leaves only the sync sound composition to compare.
        const std::string sync = description.substr(description.find("audio kind=4"));
        // With a sound clip the layout gives the track a partner.
        const std::string sound =
            c.sound ? std::string("  track kind=8\n    clip \"/v/a.mp4\" kind=16 ") + c.sound + "\n  track kind=8\n"
                    : "";
        EXPECT_EQ("audio kind=4 effects=0\n" + sound, sync.substr(0, sync.find("audio kind=5"))) << c.name;
    }
}

TEST_F(TimelineBuilder, ASoundClipNeverOverlapsAnEarlierOneByLessThanTheLayoutSees)
{
    // Between two clips with sound a short silent one: padded, the sounds
    // would overlap by 0.02 s and stay on one track.
    BuiltSequence lists;
    // Padded, the first sound ends at 5.1 and the third would start at 5.18 - 0.1 = 5.08. The
    // third is instead expected to start at 5.1 with its media start moved from 9.9 to 9.92, and
    // to stay on the first track. The silent middle clip has no sound clip.
    lists.cutSegments = {slot(0, 5), slot(5, 5.18f), slot(5.18f, 10)};
    lists.sourceSelections = {slot(1, 6, 0, 11), slot(0, 0.18f, 2, 13), slot(10, 14.82f, 0, 11)};
    lists.jointTransitions = {nullptr, nullptr};
    const std::string description = build(lists);
    const std::string sync = description.substr(description.find("audio kind=4"));
    EXPECT_EQ("audio kind=4 effects=0\n"
              "  track kind=8\n"
              "    clip \"/v/a.mp4\" kind=16 0-5.1 media=1-6.1 order=0 user=11 rate=1\n"
              "    clip \"/v/a.mp4\" kind=16 5.1-10.1 media=9.92-14.92 order=2 user=11 rate=1\n"
              "  track kind=8\n",
              sync.substr(0, sync.find("audio kind=5")));
}

TEST_F(TimelineBuilder, SoundEffectsOfTransitionsAndEffectsBecomeClipsUnlessDisabled)
{
    BuiltSequence lists;
    // The segments overlap at 4-5, where the whoosh of the joint transition is placed, with media
    // 0-1. The boom of the effect takes its 6-8 span, with media 0-2.
    lists.cutSegments = {slot(0, 5), slot(4, 10)};
    lists.sourceSelections = {slot(0, 5, 2, 13), slot(10, 16, 2, 13)};
    lists.jointTransitions = {withSoundEffect(true, u"/fx/", u"whoosh.wav")};
    lists.placedEffects = {{withSoundEffect(false, u"/fx/", u"boom.wav"), {6, 8}, -1}};
    const char* effects = "audio kind=6 effects=0\n"
                          "  track kind=16\n"
                          "    clip \"/fx/whoosh.wav\" kind=16 4-5 media=0-1 order=-1 user=-1 rate=1\n"
                          "    clip \"/fx/boom.wav\" kind=16 6-8 media=0-2 order=-1 user=-1 rate=1\n";
    // The switch value written stays set between iterations. The order 0, 2, 1 checks that 2 still
    // keeps the effects and that 1, written last, drops the whole composition.
    for (DWORD disabled : {0u, 2u, 1u}) {
        if (disabled)
            disableSoundEffects(disabled);
        const std::string description = build(lists);
        const size_t at = description.find("audio kind=6");
        if (disabled == 1)
            EXPECT_EQ(std::string::npos, at);
        else
            EXPECT_EQ(effects, description.substr(at)) << disabled;
    }
}

} // namespace
