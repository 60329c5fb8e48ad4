// The virtual video source over media the test host serves: shots cut at the
// host's cut points and split where long, passes, pictures, the local shuffle
// and interleaving, the merge of contiguous shots and the time queries.
#include "hostedmedia.h"

#include "sequencing/videovirtualsrc.h"

#include <cmath>
#include <sstream>

namespace {

using constr::VideoShots;
using constr::VideoVirtualSrc;

// The options and the picture list that build takes.
struct BuildArguments : VideoVirtualSrc::BuildOptions {
    // Indexes of the media shown as pictures. build hands this list to the source beside the
    // options, which the struct inherits, so a case sets both in one object.
    std::vector<int> pictures;
};

// "source a-b at c-d" for each shot, in order, "P" for a picture.
std::string shotsText(const VideoVirtualSrc& source)
{
    std::ostringstream out;
    for (const VideoShots& shot : source.getShots()) {
        // Each shot ends with a space, so expected strings end with one, and a source without
        // shots prints an empty string.
        out << (shot.getIsPicture() ? "P" : "") << shot.getSourceIndex() << ':' << shot.getSourceStart() << '-'
            << shot.getSourceEnd() << '@' << shot.getVirtualStart() << '-' << shot.getVirtualEnd() << ' ';
    }
    return out.str();
}

// "a-b medium m id i", with "picture" in front for a picture.
std::string slotText(const TimeSlot& slot)
{
    std::ostringstream out;
    out << (slot.isPicture ? "picture " : "") << slot.start << '-' << slot.end << " medium " << slot.sourceIndex
        << " id " << slot.sourceId;
    return out.str();
}

// The slot starts with medium -1 and mapToSource rewrites it in place. In the time-query test,
// virtual 5 for 2 s lies in the shot at virtual 4-10 taken from source 10, and it maps to 11-13 of
// medium 0.
TimeSlot mapped(const VideoVirtualSrc& source, float start, float length)
{
    TimeSlot slot(start, length, -1);
    source.mapToSource(slot);
    return slot;
}

// Takes the arguments by value and returns the shot text, so a case compares the whole layout in
// one string.
std::string build(HostedMedia& media, VideoVirtualSrc& source, BuildArguments arguments = {})
{
    source.build(media.video, arguments.pictures, arguments);
    return shotsText(source);
}

struct CutCase {
    const char* name;
    Medium medium;
    bool dropInnerCuts;
    const char* shots;
};

TEST(VideoVirtualSrc, CutsUsableRangesAtTheHostsCutPoints)
{
    // Worked: a cut at 5 turns 2-10 into 2-4.9 and 5.1-10, laid end to end as virtual 0-2.9 and
    // 2.9-7.8. A protected 4-7 around the cut keeps the range whole, while 4.95-5.2 does not. A
    // cut at 2 leaves 2.1-10. Ranges keep the host's order, 20-28 before 2-10, whatever the order
    // of the cuts.
    const CutCase cases[] = {
        {"no cut points: one shot", videoMedium(0, 12, {{2, 10}}), false, "0:2-10@0-8 "},
        {"a cut point: the 0.1 s on either side is never shown", videoMedium(0, 12, {{2, 10}}, {5}), false,
         "0:2-4.9@0-2.9 0:5.1-10@2.9-7.8 "},
        {"cuts inside usable ranges dropped first", videoMedium(0, 12, {{2, 10}}, {5}), true, "0:2-10@0-8 "},
        {"a protected range takes the cut with it", videoMedium(0, 12, {{2, 10}}, {5}, {{4, 7}}), false,
         "0:2-10@0-8 "},
        {"a cut near a protected range's end stays", videoMedium(0, 12, {{2, 10}}, {5}, {{4.95f, 5.2f}}), false,
         "0:2-4.9@0-2.9 0:5.1-10@2.9-7.8 "},
        {"unsorted cuts; ranges in the host's order", videoMedium(0, 30, {{20, 28}, {2, 10}}, {25, 5}), false,
         "0:20-24.9@0-4.9 0:25.1-28@4.9-7.8 0:2-4.9@7.8-10.7 0:5.1-10@10.7-15.6 "},
        {"a cut at a range's start leaves its widened point inside", videoMedium(0, 12, {{2, 10}}, {2}), false,
         "0:2.1-10@0-7.9 "},
    };
    for (const CutCase& c : cases) {
        HostedMedia media(projectOfMedia({c.medium}));
        VideoVirtualSrc source;
        BuildArguments arguments;
        arguments.dropInnerCuts = c.dropInnerCuts;
        EXPECT_EQ(c.shots, build(media, source, arguments)) << c.name;
    }
}

TEST(VideoVirtualSrc, APieceOfAtMost011SecondsIsNoShot)
{
    // The range 2-2.11 is 0.11 s long and gives no shot; 5-5.12 is 0.12 s long and does.
    HostedMedia media(projectOfMedia({videoMedium(0, 12, {{2, 2.11f}, {5, 5.12f}})}));
    VideoVirtualSrc source;
    EXPECT_EQ("0:5-5.12@0-0.12 ", build(media, source));
}

TEST(VideoVirtualSrc, NoMaterialThrowsAndLeavesNoShots)
{
    HostedMedia media(projectOfMedia({videoMedium(0, 12, {{2, 2.11f}})}));
    VideoVirtualSrc source;
    // The only range is 0.11 s long, so nothing is usable; after the throw the source holds no
    // shots and a length of 0.
    EXPECT_THROW(build(media, source), NoMaterialError);
    EXPECT_EQ(0, source.shotCount());
    EXPECT_EQ(0.0f, source.getLength());
}

TEST(VideoVirtualSrc, AHostWithoutMediaIsNoMaterialAndIsAskedAboutNoMedium)
{
    HostedMedia media(projectOfMedia({}));
    VideoVirtualSrc source;
    EXPECT_THROW(build(media, source), NoMaterialError);
    // The build throws before any isVideoSource call reaches the host.
    EXPECT_EQ(0, media.host.callCount("IVideoData::isVideoSource"));
}

TEST(VideoVirtualSrc, LongGapsAreSplitAndMergedBackWhenInOrder)
{
    HostedMedia media(projectOfMedia({videoMedium(0, 60, {{2, 50}})}));
    VideoVirtualSrc source;
    BuildArguments arguments;
    arguments.maxShotLength = 5;
    // With maxShotLength 5, the 48 s range is split, but without a shuffle the pieces stay in
    // source order and touch, so they come back as one shot.
    EXPECT_EQ("0:2-50@0-48 ", build(media, source, arguments));
    EXPECT_EQ(48.0f, source.getShots()[0].getDuration());

    // Shuffled, the pieces show the split: every boundary on the 5 s grid.
    crt::srand(3);
    // With seed 3 and a full shuffle, pieces move apart and more than one shot remains; each
    // boundary is 2, 50 or a multiple of 5, and the durations still add to 48.
    arguments.shuffle = 1;
    build(media, source, arguments);
    EXPECT_GT(source.shotCount(), 1);
    float total = 0;
    for (const VideoShots& shot : source.getShots()) {
        total += shot.getDuration();
        for (float boundary : {shot.getSourceStart(), shot.getSourceEnd()})
            EXPECT_TRUE(boundary == 2 || boundary == 50 || std::fmod(boundary, 5.0f) == 0) << boundary;
    }
    EXPECT_EQ(48.0f, total);
}

TEST(VideoVirtualSrc, AGapShorterThanTwoMaximumsIsNotSplit)
{
    HostedMedia media(projectOfMedia({videoMedium(0, 9.5f, {{0, 9.5f}})}));
    VideoVirtualSrc source;
    BuildArguments arguments;
    arguments.maxShotLength = 5;
    arguments.shuffle = 1;
    // 9.5 s is under twice the maximum of 5, so the range stays one shot and the shuffle has only
    // that shot to move.
    EXPECT_EQ("0:0-9.5@0-9.5 ", build(media, source, arguments));
}

TEST(VideoVirtualSrc, PassesRepeatTheMaterialAndShowEachListedPictureOncePerPass)
{
    HostedMedia media(projectOfMedia({pictureMedium(), videoMedium(0, 12, {{2, 4}, {6, 9}}), pictureMedium()}));
    VideoVirtualSrc source;
    BuildArguments arguments;
    arguments.passes = 2;
    arguments.pictures = {0, 2, 0};
    // Pass one shows picture 0, the video's 2 s and 3 s shots and picture 2; pass two shows
    // picture 0 and the video again. Each picture runs 5 s from source 0-5.
    EXPECT_EQ("P0:0-5@0-5 1:2-4@5-7 1:6-9@7-10 P2:0-5@10-15 P0:0-5@15-20 1:2-4@20-22 1:6-9@22-25 ",
              build(media, source, arguments));
    // The ids here are the medium index plus one: picture 0 has 1, and the video's first shot has
    // 2.
    EXPECT_EQ(1, source.getShots()[0].getSourceId());
    EXPECT_EQ(2, source.getShots()[1].getSourceId());
}

TEST(VideoVirtualSrc, ShowingsOfOnePictureSideBySideBecomeOneShot)
{
    HostedMedia media(projectOfMedia({pictureMedium()}));
    VideoVirtualSrc source;
    BuildArguments arguments;
    arguments.passes = 3;
    arguments.pictures = {0, 0, 0};
    // Three showings of picture 0 back to back become one shot over source 0-5 and virtual 0-15.
    EXPECT_EQ("P0:0-5@0-15 ", build(media, source, arguments));
    EXPECT_EQ(15.0f, source.getShots()[0].getDuration());

    // A time inside the picture maps to the slot 0-0 of that medium, whatever the asked start and
    // length.
    EXPECT_EQ("picture 0-0 medium 0 id 1", slotText(mapped(source, 3, 4)));
}

// Eleven shots of one medium that never touch: each shot's source start tells
// where it started.
Project elevenShots()
{
    // Ranges run from k x 10 to k x 10 + 2 for k = 0 to 10, so a shot's source start divided by 10
    // is its place before the shuffle.
    std::vector<TimeSpan> usable;
    for (int k = 0; k < 11; ++k)
        usable.push_back({static_cast<float>(k) * 10, static_cast<float>(k) * 10 + 2});
    return projectOfMedia({videoMedium(0, 110, usable)});
}

TEST(VideoVirtualSrc, TheShuffleMovesShotsNoFurtherThanItsRadiusWithOneDrawAShot)
{
    struct RadiusCase {
        float shuffle;
        int passes;
        int radius;
    };
    // (n - 1) x shuffle² / passes + 0.5, truncated, at least 1.
    for (RadiusCase c : {RadiusCase{0.5f, 1, 3}, RadiusCase{0.1f, 1, 1}, RadiusCase{1.0f, 1, 10}}) {
        HostedMedia media(elevenShots());
        VideoVirtualSrc source;
        BuildArguments arguments;
        arguments.shuffle = c.shuffle;
        arguments.passes = c.passes;
        int furthest = 0;
        for (unsigned seed = 1; seed < 30; ++seed) {
            crt::srand(seed);
            build(media, source, arguments);
            ASSERT_EQ(11, source.shotCount());
            for (int k = 0; k < 11; ++k) {
                const int from = static_cast<int>(source.getShots()[static_cast<size_t>(k)].getSourceStart()) / 10;
                furthest = std::max(furthest, std::abs(from - k));
            }
            // Eleven draws lie between the seed and the next value, one for each shot.
            EXPECT_EQ(11, drawsSince(seed, crt::rand()));
        }
        // Over 29 seeds, the furthest move must equal the radius, so the bound is both kept and
        // reached.
        EXPECT_EQ(c.radius, furthest) << c.shuffle;
    }
}

TEST(VideoVirtualSrc, TheShuffleRepeatsForASeedAndKeepsPicturesAtTheEnds)
{
    std::vector<Medium> media{pictureMedium()};
    for (int k = 0; k < 6; ++k)
        media.push_back(videoMedium(0, 20, {{0, 3}, {10, 13}}));
    media.push_back(pictureMedium());
    HostedMedia hosted(projectOfMedia(media));
    BuildArguments arguments;
    arguments.shuffle = 1;
    arguments.pictures = {0, 7};
    VideoVirtualSrc first;
    VideoVirtualSrc second;
    // The same seed must give the same layout in a fresh source, and seed 1 another. Pictures 0
    // and 7, the first and last media, stay at the two ends.
    crt::srand(7470);
    const std::string once = build(hosted, first, arguments);
    crt::srand(7470);
    EXPECT_EQ(once, build(hosted, second, arguments));
    EXPECT_TRUE(first.getShots().front().getIsPicture());
    EXPECT_EQ(0, first.getShots().front().getSourceIndex());
    EXPECT_TRUE(first.getShots().back().getIsPicture());
    EXPECT_EQ(7, first.getShots().back().getSourceIndex());
    crt::srand(1);
    EXPECT_NE(once, build(hosted, second, arguments));
}

TEST(VideoVirtualSrc, TwoShotsAreNotShuffled)
{
    HostedMedia media(projectOfMedia({videoMedium(0, 20, {{0, 3}, {10, 13}})}));
    VideoVirtualSrc source;
    BuildArguments arguments;
    arguments.shuffle = 1;
    crt::srand(8);
    EXPECT_EQ("0:0-3@0-3 0:10-13@3-6 ", build(media, source, arguments));
    // With two shots the build draws nothing and keeps the source order.
    EXPECT_EQ(0, drawsSince(8, crt::rand()));
}

struct InterleaveCase {
    const char* name;
    // The user's items: V a video of two shots, P a picture.
    const char* items;
    const char* layout;
};

TEST(VideoVirtualSrc, InterleavingSpreadsThePicturesAmongTheVideoShots)
{
    // Four video shots (V) and three pictures (the digits: their place in the
    // picture list).
    const InterleaveCase cases[] = {
        {"both ends pictures", "PVPVP", "0VV1VV2"},
        {"the first item a picture", "PPPVV", "0V1V2VV"},
        {"the last item a picture", "VVPPP", "VV0V1V2"},
        {"neither", "VPPPV", "V0V1V2V"},
    };
    for (const InterleaveCase& c : cases) {
        std::vector<Medium> media;
        for (const char* item = c.items; *item; ++item)
            media.push_back(*item == 'P' ? pictureMedium() : videoMedium(0, 20, {{0, 3}, {10, 13}}));
        HostedMedia hosted(projectOfMedia(media));
        std::vector<int> pictures;
        for (size_t i = 0; i < media.size(); ++i)
            if (!media[i].isVideo())
                pictures.push_back(static_cast<int>(i));
        VideoVirtualSrc source;
        BuildArguments arguments;
        arguments.pictures = pictures;
        arguments.interleave = true;
        build(hosted, source, arguments);
        std::string layout;
        for (const VideoShots& shot : source.getShots()) {
            if (!shot.getIsPicture()) {
                layout += 'V';
                continue;
            }
            const auto at = std::find(pictures.begin(), pictures.end(), shot.getSourceIndex());
            // The digit is the picture's place in the picture list, not its medium index.
            layout += static_cast<char>('0' + (at - pictures.begin()));
            EXPECT_EQ(5.0f, shot.getDuration());
            EXPECT_EQ(shot.getSourceIndex() + 1, shot.getSourceId());
        }
        EXPECT_EQ(c.layout, layout) << c.name;
        EXPECT_EQ(27.0f, source.getLength()) << c.name;
    }
}

TEST(VideoVirtualSrc, InterleavingShufflesThePicturesInsideTheFirstAndTheLast)
{
    // One video of three shots, then eight pictures as media 1 to 8.
    std::vector<Medium> media{videoMedium(0, 40, {{0, 3}, {10, 13}, {20, 23}})};
    for (int k = 0; k < 8; ++k)
        media.push_back(pictureMedium());
    HostedMedia hosted(projectOfMedia(media));
    VideoVirtualSrc source;
    BuildArguments arguments;
    arguments.pictures = {1, 2, 3, 4, 5, 6, 7, 8};
    arguments.interleave = true;
    arguments.shuffle = 1;
    crt::srand(21);
    build(hosted, source, arguments);
    EXPECT_EQ(1, arguments.pictures.front());
    EXPECT_EQ(8, arguments.pictures.back());
    // Three video shots, then the six pictures between the first and the last.
    EXPECT_EQ(9, drawsSince(21, crt::rand()));

    // Three pictures are not shuffled.
    arguments.pictures = {1, 2, 3};
    crt::srand(21);
    build(hosted, source, arguments);
    EXPECT_EQ(std::vector<int>({1, 2, 3}), arguments.pictures);
    // With three pictures, only the three video shots draw.
    EXPECT_EQ(3, drawsSince(21, crt::rand()));
}

TEST(VideoVirtualSrc, TimeQueriesMapTheVirtualLineBackToTheMedia)
{
    HostedMedia media(projectOfMedia({videoMedium(0, 30, {{2, 6}, {10, 16}}), pictureMedium()}));
    VideoVirtualSrc source;
    BuildArguments arguments;
    arguments.pictures = {1};
    ASSERT_EQ("0:2-6@0-4 0:10-16@4-10 P1:0-5@10-15 ", build(media, source, arguments));

    std::vector<float> ends{99, 99, 99, 99};
    // getShotEnds replaces the vector's contents with the inner boundaries only: 4 and 10, not the
    // line's end at 15. getShotRanges, below, keeps the {-1, -1} already there and appends the
    // three shots.
    source.getShotEnds(ends);
    EXPECT_EQ(std::vector<float>({4, 10}), ends);
    std::vector<FloatPair> ranges{{-1, -1}};
    source.getShotRanges(ranges);
    EXPECT_EQ(std::vector<FloatPair>({{-1, -1}, {0, 4}, {4, 10}, {10, 15}}), ranges);
    EXPECT_EQ(15.0f, source.getLength());

    // A boundary belongs to the later shot, so 4 gives shot 1, and times past the end give the
    // last shot.
    EXPECT_EQ(0, source.shotIndexAt(0));
    EXPECT_EQ(1, source.shotIndexAt(4));
    EXPECT_EQ(2, source.shotIndexAt(14.9f));
    EXPECT_EQ(2, source.shotIndexAt(15)) << "beyond the length: the last shot";
    EXPECT_EQ(10.0f, source.getShotEndAt(5));

    EXPECT_EQ("11-13 medium 0 id 1", slotText(mapped(source, 5, 2)));
    // Virtual 3-6 starts in the first shot at source 2 and maps through it to 5-8, past that
    // shot's source end at 6.
    EXPECT_EQ("5-8 medium 0 id 1", slotText(mapped(source, 3, 3))) << "not clipped to the shot";

    // Source 13 lies in the shot that starts at source 10 and virtual 4, so it maps to 4 + 3 = 7.
    EXPECT_EQ(7.0f, source.sourceToVirtual(13, 1));
    FloatPair mapped{-1, -1};
    EXPECT_TRUE(source.mapRangeToVirtual({11, 13}, mapped, 0));
    EXPECT_EQ(FloatPair(5, 7), mapped);
    // The range's middle, 8, falls between the source ranges 2-6 and 10-16. A failed call leaves
    // mapped as it was, which the check after the next one confirms.
    EXPECT_FALSE(source.mapRangeToVirtual({7, 9}, mapped, 0)) << "its middle lies in no shot";
    EXPECT_FALSE(source.mapRangeToVirtual({11, 13}, mapped, 1)) << "another medium";
    EXPECT_EQ(FloatPair(5, 7), mapped);

    // Only times strictly inside the picture's 10-15 count.
    EXPECT_TRUE(source.isInPicture(12.5f));
    EXPECT_FALSE(source.isInPicture(10)) << "a boundary is in no shot";
    EXPECT_FALSE(source.isInPicture(15));
    EXPECT_FALSE(source.isInPicture(5));
}

TEST(VideoVirtualSrc, ASingleShotHasNoInnerBoundary)
{
    HostedMedia media(projectOfMedia({videoMedium(0, 12, {{2, 10}})}));
    VideoVirtualSrc source;
    build(media, source);
    std::vector<float> ends{1, 2};
    // The two old values go and nothing is added, since one shot has no inner end.
    source.getShotEnds(ends);
    EXPECT_TRUE(ends.empty());
}

TEST(VideoVirtualSrc, EveryBuildStartsAfresh)
{
    HostedMedia media(projectOfMedia({videoMedium(0, 12, {{2, 10}})}));
    VideoVirtualSrc source;
    BuildArguments arguments;
    arguments.passes = 2;
    build(media, source, arguments);
    // The second build, with one pass, shows no trace of the first build's two passes.
    EXPECT_EQ("0:2-10@0-8 ", build(media, source));
}

} // namespace
