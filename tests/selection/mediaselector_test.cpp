// The media selector against the test host: the picture places and the pass
// count, the pictures chosen pass by pass (the scorer's choice checked against
// the scorer itself), the tidying steps after the partition, the targets it
// draws for a segment, and whole selections whose every piece lies in the
// usable footage of its source.
#include "selectionhost.h"

#include "selection/mediaselector.h"
#include "selection/smartpic.h"

#include <algorithm>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

using constr::MediaSelector;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The selector over the host's media and music.
class SelectorHost : public SelectionHost {
public:
    // The base class builds the host, music and video first, so they exist before setSources reads
    // them here.
    explicit SelectorHost(Project project) : SelectionHost(std::move(project))
    {
        selector.setSources(host.appInfo(), music, video);
    }

    // Lines the material up as select does, without pictures unless given.
    void build(std::vector<int> pictures = {}, float pictureSeconds = 5.0f)
    {
        constr::VideoVirtualSrc::BuildOptions options;
        options.pictureDuration = pictureSeconds;
        // The pictures are source indices into the project's media, and pictureDuration sets how
        // long each picture lasts on the axis.
        selector.virtualSource()->build(video, pictures, options);
    }

    // The pictures of the project as the selector notes them for the scorer.
    std::vector<PictureNote> pictureNotes() const
    {
        std::vector<PictureNote> notes;
        const Project& project = host.project();
        // The loop index is the medium's place in the project, so each note's source index also
        // counts the videos before it.
        for (size_t i = 0; i < project.media.size(); ++i)
            if (!project.media[i].isVideo())
                notes.push_back({project.media[i].file, static_cast<int>(i)});
        return notes;
    }

    MediaSelector selector;
};

Medium pictureNamed(const std::string& name)
{
    return pictureMedium("/pictures/" + name + ".png");
}

// Slots from each (start, end).
std::vector<TimeSlot> slots(const std::vector<std::pair<float, float>>& ranges)
{
    std::vector<TimeSlot> made;
    for (const auto& range : ranges) {
        // The end is set again from the range, because start plus the difference can round away
        // from the given end in float.
        TimeSlot slot(range.first, range.second - range.first, -1);
        slot.end = range.second;
        made.push_back(slot);
    }
    return made;
}

// "0-9 9-10": each slot's range.
std::string rangesText(const std::vector<TimeSlot>& list)
{
    std::ostringstream out;
    for (size_t i = 0; i < list.size(); ++i)
        out << (i ? " " : "") << list[i].start << "-" << list[i].end;
    return out.str();
}

std::string positionsText(const std::vector<TimeSlot>& list)
{
    std::ostringstream out;
    for (size_t i = 0; i < list.size(); ++i)
        out << (i ? " " : "") << list[i].position;
    return out.str();
}

// ---------------------------------------------------------------------------

struct SlotCase {
    const char* name;
    int pictures;
    float video;
    float music;
    int passes;
    double timeScale;
    float pictureSeconds;
    int places;
};

// q1 = N·P·A / D, q2 = 1 - P·X·k / D, q = min(q1, max(0.5, q2)), places
// ceil((q·D - 0.01) / A).
TEST(MediaSelectorPlaces, ShareTheMusicBetweenPicturesAndFootage)
{
    // Trace of "every picture once": q1 = 2 × 1 × 5 / 60 = 1/6, and q2 = 1 - 20/60 = 2/3. So q =
    // 1/6, and ceil((10 - 0.01) / 5) = 2. For "passes and time scale": q2 = 1 - 2 × 50 × 0.5 / 120
    // = 7/12. That gives q·D = 70, and ceil(69.99 / 4) = 18.
    const SlotCase cases[] = {
        {"no pictures", 0, 20, 60, 1, 1.0, 5, 0},
        {"every picture once: q1", 2, 20, 60, 1, 1.0, 5, 2},
        {"what the footage leaves: q2", 20, 10, 60, 1, 1.0, 5, 10},
        {"half of the music at least", 20, 50, 60, 1, 1.0, 5, 6},
        {"passes and time scale", 20, 50, 120, 2, 0.5, 4, 18},
        {"every picture in both passes", 3, 50, 120, 2, 1.0, 5, 6},
        {"no music", 3, 20, 0, 1, 1.0, 5, 0},
        {"music of no number", 3, 20, kNaN, 1, 1.0, 5, 0},
        {"pictures of no length", 3, 20, 60, 1, 1.0, 0, 0},
    };
    for (const SlotCase& c : cases) {
        std::vector<Medium> media{videoMedium(0, c.video, {{0, c.video}})};
        for (int i = 0; i < c.pictures; ++i)
            media.push_back(pictureNamed(std::to_string(i)));
        // The project's music is always 60 s. The music length for the formula comes only from the
        // case's argument.
        SelectorHost hosted(projectOf(media, steadyMusic(60)));
        // The 0.01 subtracted in the formula keeps an exact multiple, such as 30 s of 5 s
        // pictures, from gaining a seventh place through float error.
        EXPECT_EQ(c.places, hosted.selector.pictureSlots(c.music, 0.5f, c.passes, c.timeScale, c.pictureSeconds))
            << c.name;
    }
}

struct PassCase {
    const char* name;
    float music;
    float natural;
    int media;
    int passes;
};

TEST(MediaSelectorPasses, AreWholePassesOfTheNaturalLengthCapped)
{
    // 100 / 40 = 2.5, which rounds up to 3 passes. 80.4 s is 2.01 natural lengths and stays at 2,
    // while 81.2 s is 2.03 and rounds up to 3. In the last case the passes are limited so that
    // passes times the 10 media stays within kMaxShowings.
    const PassCase cases[] = {
        {"100 s over 40 s", 100, 40, 5, 3},
        {"a shortfall under 2 % adds no pass", 80.4f, 40, 5, 2},
        {"one of 2 % does", 81.2f, 40, 5, 3},
        {"shorter music: one pass", 10, 40, 5, 1},
        {"no music", 0, 40, 5, 1},
        {"no natural length", 100, 0, 5, 1},
        {"a natural length of no number", 100, kNaN, 5, 1},
        {"capped by the showings of the media", 1.0e9f, 1, 10, MediaSelector::kMaxShowings / 10},
    };
    for (const PassCase& c : cases)
        EXPECT_EQ(c.passes, MediaSelector::passCount(c.music, c.natural, c.media)) << c.name;
}

// ---------------------------------------------------------------------------

struct PictureCase {
    const char* name;
    int pictures;
    int places;
    int passes;
    // Indices into the pictures, -1 standing for the scorer's choice of the
    // count that follows it.
    std::vector<int> expected;
};

TEST(MediaSelectorPictures, EveryPictureWhilePlacesRemainElseTheScorersChoice)
{
    const PictureCase cases[] = {
        {"no pictures", 0, 3, 2, {}},
        {"five places, three pictures, two passes", 3, 5, 2, {0, 1, 2, -1, 2}},
        {"three places, four pictures, two passes", 4, 3, 2, {-1, 3, -1, 3}},
        {"as many places as pictures", 2, 2, 2, {0, 1, 0, 1}},
        {"seven places, three pictures: all twice, then the scorer's one", 3, 7, 3, {0, 1, 2, 0, 1, 2, -1, 1}},
    };
    for (const PictureCase& c : cases) {
        // Pictures between videos: the source index is not the picture's.
        std::vector<Medium> media{videoMedium(0, 20, {{0, 20}})};
        for (int i = 0; i < c.pictures; ++i) {
            media.push_back(pictureNamed(std::to_string(i)));
            media.push_back(videoMedium(0, 10, {{0, 10}}));
        }
        SelectorHost hosted(projectOf(media, steadyMusic(60)));
        const std::vector<PictureNote> notes = hosted.pictureNotes();
        std::vector<int> expected;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            if (c.expected[i] >= 0) {
                // Converts the case's picture number into the source index the selector reports.
                expected.push_back(notes[static_cast<size_t>(c.expected[i])].sourceIndex);
                continue;
            }
            std::vector<int> chosen;
            // The count follows the -1 and is consumed by ++i. The scorer is run here with the
            // same notes and host info. The comparison holds only if it picks the same on both
            // runs.
            SmartPic().selectPictures(chosen, c.expected[++i], notes, hosted.host.appInfo());
            expected.insert(expected.end(), chosen.begin(), chosen.end());
        }
        std::vector<int> pictures;
        hosted.selector.choosePictures(c.places, c.passes, pictures);
        EXPECT_EQ(expected, pictures) << c.name;
    }
}

// ---------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    std::vector<float> cuts;
    std::pair<float, float> selection;
    std::string pieces;
};

// One video of 20 s, usable throughout, its items ending at its cut points;
// the 0.1 s on either side of a cut is not shown, so a cut at 5.1 ends an item
// at 5 on the axis and the next one begins there with the video's 5.2.
TEST(MediaSelectorSplit, CutsAtItemEndsAndDropsASmallRemainder)
{
    // A fifth of the 10 s selection is 2 s, so a 1 s remainder goes and a 3 s one stays. With cuts
    // at 3.1 and 6.3, the second item plays video 3.2 to 6.2, which is 3 s. It therefore covers 3
    // to 6 on the axis, leaving 6 to 9.
    const SplitCase cases[] = {
        {"an item ending 9 s in: the 1 s remainder is dropped", {9.1f}, {0, 10}, "0-9"},
        {"an item ending 5 s in: the rest from the next item", {5.1f}, {0, 10}, "0-5 5-10"},
        {"a remainder above a fifth stays", {7.1f}, {0, 10}, "0-7 7-10"},
        {"across two item ends", {3.1f, 6.3f}, {2, 9}, "2-3 3-6 6-9"},
        {"past the axis' end: cut there", {}, {15, 30}, "15-20"},
        {"wholly past the axis' end: nothing", {}, {25, 30}, ""},
        {"no length: nothing", {5.1f}, {4, 4}, ""},
        {"of no number: nothing", {5.1f}, {kNaN, 4}, ""},
    };
    for (const SplitCase& c : cases) {
        SelectorHost hosted(projectOf({videoMedium(0, 20, {{0, 20}}, c.cuts)}, steadyMusic(60)));
        // Built without pictures, so the axis is the 20 s video alone.
        hosted.build();
        std::vector<TimeSlot> selections = slots({c.selection});
        // Each piece must carry this position over from the selection it was cut from.
        selections[0].position = 4;
        hosted.selector.splitAtItemBounds(selections);
        EXPECT_EQ(c.pieces, rangesText(selections)) << c.name;
        for (const TimeSlot& piece : selections)
            EXPECT_EQ(4, piece.position) << c.name;
    }
}

struct ShareCase {
    const char* name;
    std::vector<std::pair<float, float>> segments;
    std::vector<std::pair<float, float>> pieces;
    std::vector<int> owners;
    std::string shared;
};

TEST(MediaSelectorShare, GivesEachPieceItsShareOfTheSegment)
{
    // A 6 s segment split over pieces of 1 s and 2 s gives shares of 2 s and 4 s. A 2 s segment
    // over 1 s and 2 s gives 2/3 and 4/3, ending at 4.66667. Pieces of no length split evenly. A
    // segment with no piece, or a piece whose owner names no segment, leaves nothing.
    const ShareCase cases[] = {
        {"6 s over pieces of 1 s and 2 s", {{10, 16}}, {{0, 1}, {5, 7}}, {0, 0}, "10-12 12-16"},
        {"each segment its own pieces", {{0, 4}, {4, 6}}, {{0, 1}, {3, 4}, {8, 10}}, {0, 1, 1}, "0-4 4-4.66667 4.66667-6"},
        {"a segment without pieces yields nothing", {{0, 4}, {4, 6}}, {{0, 2}}, {1}, "4-6"},
        {"pieces of no length share evenly", {{0, 6}}, {{3, 3}, {5, 5}}, {0, 0}, "0-3 3-6"},
        {"a piece naming no segment is dropped", {{0, 6}}, {{0, 2}, {2, 4}}, {0, 7}, "0-6"},
    };
    for (const ShareCase& c : cases) {
        std::vector<TimeSlot> segments = slots(c.segments);
        std::vector<TimeSlot> pieces = slots(c.pieces);
        for (size_t i = 0; i < pieces.size(); ++i)
            pieces[i].position = c.owners[i];
        MediaSelector::distributeMusicSegments(segments, pieces);
        EXPECT_EQ(c.shared, rangesText(segments)) << c.name;
        // Afterwards there is one segment per remaining piece, with matching positions.
        ASSERT_EQ(segments.size(), pieces.size()) << c.name;
        EXPECT_EQ(positionsText(segments), positionsText(pieces)) << c.name;
    }
}

// Shares computed one by one would round apart: the pieces meet exactly and
// the last ends where the segment does, or the timeline's clips overlap.
TEST(MediaSelectorShare, PiecesMeetExactlyAndEndWithTheirSegment)
{
    // Four pieces with lengths that do not add up evenly. The first three belong to the first
    // segment and the last to the second.
    std::vector<TimeSlot> segments = slots({{9.23385906f, 11.2771044f}, {11.2771044f, 13.5f}});
    std::vector<TimeSlot> pieces = slots({{0, 1.01267505f}, {0, 2.0007627f}, {0, 1.79324758f}, {0, 1}});
    for (size_t i = 0; i < pieces.size(); ++i)
        pieces[i].position = i < 3 ? 0 : 1;
    MediaSelector::distributeMusicSegments(segments, pieces);
    ASSERT_EQ(4u, segments.size());
    for (size_t i = 0; i + 1 < segments.size(); ++i)
        EXPECT_EQ(segments[i].end, segments[i + 1].start) << i;
    // The third share has to end exactly where the first segment ended.
    EXPECT_EQ(11.2771044f, segments[2].end);
    EXPECT_EQ(13.5f, segments[3].end);
}

struct MergeCase {
    const char* name;
    std::vector<bool> flags;
    std::string segments;
    std::string selections;
};

TEST(MediaSelectorMerge, JoinsEachFlaggedRunToTheEntryAfterIt)
{
    // A flagged entry joins the one after it. Segments become one span, while selections keep the
    // first start and add up the lengths: 10-11 and 20-22 become 10-13, not 10-22. Flags missing
    // at the end count as unset.
    const MergeCase cases[] = {
        {"no flags", {false, false, false}, "0-1 1-3 3-6", "10-11 20-22 30-33"},
        {"the first two", {true, false, false}, "0-3 3-6", "10-13 30-33"},
        {"a run of three", {true, true, false}, "0-6", "10-16"},
        {"a last flag has nothing to join", {false, false, true}, "0-1 1-3 3-6", "10-11 20-22 30-33"},
        {"fewer flags than entries", {true}, "0-3 3-6", "10-13 30-33"},
    };
    for (const MergeCase& c : cases) {
        std::vector<TimeSlot> segments = slots({{0, 1}, {1, 3}, {3, 6}});
        std::vector<TimeSlot> selections = slots({{10, 11}, {20, 22}, {30, 33}});
        MediaSelector::mergeFlaggedRuns(segments, selections, c.flags);
        EXPECT_EQ(c.segments, rangesText(segments)) << c.name;
        EXPECT_EQ(c.selections, rangesText(selections)) << c.name;
        for (size_t i = 0; i < segments.size(); ++i) {
            // After merging, positions are numbered again from 0.
            EXPECT_EQ(static_cast<int>(i), segments[i].position) << c.name;
            EXPECT_EQ(static_cast<int>(i), selections[i].position) << c.name;
        }
    }
}

// A video of 10 s, then a picture of 5 s on the axis (10 to 15).
TEST(MediaSelectorMerge, NeighbouringPiecesOfOnePictureBecomeOne)
{
    SelectorHost hosted(projectOf({videoMedium(0, 10, {{0, 10}}), pictureNamed("a")}, steadyMusic(60)));
    // Source 1 is the picture, placed after the 10 s video.
    hosted.build({1});
    ASSERT_FLOAT_EQ(15.0f, hosted.selector.virtualSource()->getLength());
    std::vector<TimeSlot> segments = slots({{0, 2}, {2, 3}, {3, 5}, {5, 6}});
    std::vector<TimeSlot> selections = slots({{6, 8}, {8, 10}, {10, 12}, {12, 14}});
    // The selection 8-10 ends where the picture starts and is not flagged. The selections 10-12
    // and 12-14 lie inside the picture, and both they and their segments are flagged.
    hosted.selector.flagPictures(segments, selections);
    EXPECT_FALSE(segments[1].isPicture);
    EXPECT_TRUE(segments[2].isPicture && selections[3].isPicture);
    // The two neighbouring pieces of the picture become 10-14, and their segments 3-5 and 5-6
    // become 3-6.
    hosted.selector.mergeSameItemRuns(segments, selections);
    EXPECT_EQ("0-2 2-3 3-6", rangesText(segments));
    EXPECT_EQ("6-8 8-10 10-14", rangesText(selections));
    EXPECT_EQ("0 1 2", positionsText(selections));
}

// ---------------------------------------------------------------------------

struct TargetCase {
    const char* name;
    std::vector<float> ranges;
    std::vector<float> listA;
    std::vector<float> curveA;
    std::vector<float> listB;
    float feature;
    unsigned segment;
    // Time range and the three query parameters; a range of -2 means "drawn
    // from the pool, within its pair".
    float start;
    float end;
    float first;
    float second;
};

TEST(MediaSelectorTargets, ComeFromCurvesListsAndRangesElseAny)
{
    // With segment 3 and list A {0.2, 0.4}, the index wraps to 1 and gives 0.4. The curve through
    // (0, 0) and (1, 1) gives 0.25 at feature 0.25, ahead of the list. With four ranges, the start
    // is drawn between the first and third values and the end between the second and fourth. A
    // negative low value leaves that end at -1.
    const TargetCase cases[] = {
        {"nothing set: any throughout", {}, {}, {}, {}, 0.5f, 0, -1, -1, -1, -1},
        {"list A in turn", {}, {0.2f, 0.4f}, {}, {}, 0.5f, 3, -1, -1, 0.4f, -1},
        {"curve A over list A", {}, {0.2f}, {0.0f, 0.0f, 1.0f, 1.0f}, {}, 0.25f, 0, -1, -1, 0.25f, -1},
        {"list B", {}, {}, {}, {0.7f}, 0.5f, 5, -1, -1, -1, 0.7f},
        {"four ranges", {1, 3, 2, 4}, {}, {}, {}, 0.5f, 0, -2, -2, -1, -1},
        {"a negative low: that end any", {-1, 3, 2, 4}, {}, {}, {}, 0.5f, 0, -1, -2, -1, -1},
        {"three ranges mean nothing", {1, 3, 2}, {}, {}, {}, 0.5f, 0, -1, -1, -1, -1},
        {"five ranges mean nothing", {1, 3, 2, 4, 5}, {}, {}, {}, 0.5f, 0, -1, -1, -1, -1},
    };
    for (const TargetCase& c : cases) {
        SelectorHost hosted(projectOf({videoMedium(0, 20, {{0, 20}})}, steadyMusic(60)));
        MediaSelector& selector = hosted.selector;
        selector.setRanges(c.ranges.data(), static_cast<int>(c.ranges.size()));
        selector.setListA(c.listA.data(), static_cast<int>(c.listA.size()));
        // The curve takes its values in pairs, so the point count is half the floats.
        selector.addCurvePoints(c.curveA.data(), static_cast<int>(c.curveA.size() / 2));
        selector.setListB(c.listB.data(), static_cast<int>(c.listB.size()));
        SliceRef slice;
        selector.drawSegmentParams(slice, c.feature, c.segment);
        // Both bounds are inclusive.
        const auto drawnWithin = [](float value, float low, float high) { return value >= low && value <= high; };
        if (c.start == -2)
            EXPECT_TRUE(drawnWithin(static_cast<float>(slice.startTime()), c.ranges[0], c.ranges[2])) << c.name;
        else
            EXPECT_EQ(c.start, slice.startTime()) << c.name;
        if (c.end == -2)
            EXPECT_TRUE(drawnWithin(static_cast<float>(slice.endTime()), c.ranges[1], c.ranges[3])) << c.name;
        else
            EXPECT_EQ(c.end, slice.endTime()) << c.name;
        // The third feature is -1 in every case.
        EXPECT_EQ((std::vector<float>{c.first, c.second, -1.0f}), slice.features()) << c.name;
    }
}

// ---------------------------------------------------------------------------

// Segments of `length` seconds over `music` seconds, each wanting its own
// length of footage.
void segmentsOver(float music, float length, std::vector<TimeSlot>& segments, std::vector<TimeSlot>& selections)
{
    // The 1e-3 of slack keeps a last full segment that float sums leave just past the music's end.
    // 60 s in 3 s steps gives 20 segments.
    for (float at = 0; at + length <= music + 1e-3f; at += length) {
        segments.emplace_back(at, length, -1);
        // Each selection asks for as much footage as its segment is long, starting at 0.
        selections.emplace_back(0.0f, length, -1);
    }
}

TEST(MediaSelectorSelect, FillsEverySegmentFromTheUsableFootageAndThePictures)
{
    std::vector<Medium> media{videoMedium(0, 40, {{2, 18}, {22, 38}}, {10, 30}, {{12, 14}}), pictureNamed("a"),
                              videoMedium(0, 30, {{0, 30}}, {15})};
    SelectorHost hosted(projectOf(media, steadyMusic(60)));
    std::vector<TimeSlot> segments;
    std::vector<TimeSlot> selections;
    segmentsOver(60, 3, segments, selections);
    // The 67 passed is the 32 s usable in the first video, plus the 30 s of the second and one 5 s
    // picture. The interleaving test below uses 49 = 4 + 5 + 40 in the same way.
    hosted.selector.select(segments, selections, 1.0, 67, 5, 0);

    ASSERT_EQ(segments.size(), selections.size());
    ASSERT_FALSE(segments.empty());
    EXPECT_FLOAT_EQ(0, segments.front().start);
    // The segments still have to reach the music's end, within float tolerance.
    EXPECT_NEAR(60, segments.back().end, 1e-3);
    int pictures = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            EXPECT_NEAR(segments[i - 1].end, segments[i].start, 1e-3) << i;
        }
        EXPECT_EQ(segments[i].isPicture, selections[i].isPicture) << i;
        if (selections[i].isPicture) {
            // A picture's selection names the picture medium itself, which is source 1.
            EXPECT_EQ(1, selections[i].sourceIndex) << i;
            ++pictures;
            continue;
        }
        const Medium& source = media.at(static_cast<size_t>(selections[i].sourceIndex));
        // A footage piece counts as inside when one usable range of its source holds it whole,
        // allowing 1e-3 of slack.
        const bool inside = std::any_of(source.usable.begin(), source.usable.end(), [&](const TimeSpan& usable) {
            return selections[i].start >= usable.start - 1e-3f && selections[i].end <= usable.end + 1e-3f;
        });
        EXPECT_TRUE(inside) << i << ": " << selections[i].start << "-" << selections[i].end;
    }
    EXPECT_GT(pictures, 0);
}

// 200 videos usable from 0.05 s to 29.12 s, lined up in quarter seconds:
// over an hour and a half of axis, whose times round further and further
// from the media's own.
TEST(MediaSelectorMap, FootageComesBackInsideItsUsableRangeHoweverFarTheAxisRuns)
{
    const Medium video = videoMedium(0, 29.12f, {{0.05f, 29.12f}});
    SelectorHost hosted(projectOf(std::vector<Medium>(200, video), steadyMusic(60)));
    std::vector<int> pictures;
    constr::VideoVirtualSrc::BuildOptions options;
    // A maximum shot of 0.25 s makes many items per video, which drives the axis times far out.
    options.maxShotLength = 0.25f;
    hosted.selector.virtualSource()->build(hosted.video, pictures, options);
    // 200 videos of 29.07 s usable each come to about 5814 s.
    ASSERT_GT(hosted.selector.virtualSource()->getLength(), 5000.0f);

    // Every item whole, and its last quarter second.
    std::vector<TimeSlot> selections;
    for (const constr::VideoShots& item : hosted.selector.virtualSource()->getShots()) {
        selections.push_back(slots({{item.getVirtualStart(), item.getVirtualEnd()}})[0]);
        selections.push_back(slots({{item.getVirtualEnd() - 0.25f, item.getVirtualEnd()}})[0]);
    }
    hosted.selector.mapToSources(selections);
    int outside = 0;
    for (const TimeSlot& selection : selections)
        outside += !(selection.start >= 0.05f && selection.end <= 29.12f && selection.start < selection.end);
    EXPECT_EQ(0, outside) << "of " << selections.size();
}

struct InterleaveCase {
    const char* name;
    UserPrefFlags flags;
    std::string order;
};

// A video of one shot, a picture, a video of eight shots: "APB" keeps the
// user's order, "ABPB" spreads the picture among the shots.
TEST(MediaSelectorSelect, InterleavesThePicturesUnlessTheHostAsksForItOnlyOnRequest)
{
    const InterleaveCase cases[] = {
        {"no flags: interleaved", 0, "ABPB"},
        {"interleaving asked for", kPrefInterleavePictures, "ABPB"},
        {"only on request, not requested: the user's order", kPrefInterleaveOnRequest, "APB"},
        {"only on request, requested", kPrefInterleaveOnRequest | kPrefInterleavePictures, "ABPB"},
    };
    for (const InterleaveCase& c : cases) {
        SelectorHost hosted(projectOf({videoMedium(0, 4, {{0, 4}}), pictureNamed("a"),
                                       videoMedium(0, 40, {{0, 40}}, {5, 10, 15, 20, 25, 30, 35})},
                                      steadyMusic(45)));
        std::vector<TimeSlot> segments;
        std::vector<TimeSlot> selections;
        segmentsOver(45, 3, segments, selections);
        // Three-second segments over 45 s give 15 segments.
        hosted.selector.select(segments, selections, 1.0, 49, 5, c.flags);
        std::string order;
        for (const constr::VideoShots& shot : hosted.selector.virtualSource()->getShots()) {
            // Maps source index 0, 1, 2 to a letter. Only changes of medium are written down, so
            // "ABPB" means shots of B come both before and after the picture.
            const char medium = "APB"[shot.getSourceIndex()];
            if (order.empty() || order.back() != medium)
                order += medium;
        }
        EXPECT_EQ(c.order, order) << c.name;
    }
}

TEST(MediaSelectorSelect, SettlesWhatTheMaterialCannotDescribe)
{
    SelectorHost hosted(projectOf({videoMedium(0, 20, {{0, 20}})}, steadyMusic(60)));
    std::vector<TimeSlot> segments;
    std::vector<TimeSlot> selections;
    // No segments and no selections give empty results.
    hosted.selector.select(segments, selections, 1.0, 20, 5, 0);
    EXPECT_TRUE(segments.empty());
    EXPECT_TRUE(selections.empty());

    segments.emplace_back(0.0f, 3.0f, -1);
    // One segment with no selection to go with it raises invalid_argument.
    EXPECT_THROW(hosted.selector.select(segments, selections, 1.0, 20, 5, 0), std::invalid_argument);

    // No natural length, no time scale, no picture length: one pass of the
    // footage, at its own speed, without pictures.
    for (float natural : {0.0f, kNaN}) {
        segments.clear();
        selections.clear();
        segmentsOver(12, 3, segments, selections);
        // The time scale, natural length and picture length are all zero or not a number here. A
        // selection is still made from the single video.
        hosted.selector.select(segments, selections, 0.0, natural, 0, 0);
        ASSERT_FALSE(selections.empty());
        for (const TimeSlot& selection : selections) {
            EXPECT_FALSE(selection.isPicture);
            EXPECT_EQ(0, selection.sourceIndex);
        }
    }
}

} // namespace
