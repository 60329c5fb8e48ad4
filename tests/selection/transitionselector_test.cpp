// The transition selector against the test host: lengths in beats at the
// joint's tempo, the caps by the neighbours and the footage around them,
// continuous cuts by slice signatures, the picking order (checked against a
// model of the C runtime's shuffle), and the host answers it must survive.
#include "selectionhost.h"

#include "selection/transitionselector.h"
#include "timeline/effectparam.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using constr::TransitionSelector;
using destl::TransParam;

// NaN is fed as a tempo and as slice and range times to check that such values still produce
// defined joints.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds a 16-entry slice signature of one repeated value; a nonzero first replaces entry 0, so
// signature(1000, 1499) differs from signature(1000) by 499 in one entry only.
std::vector<uint16_t> signature(uint16_t value, uint16_t first = 0)
{
    std::vector<uint16_t> values(16, value);
    if (first)
        values[0] = first;
    return values;
}

// One clip of 20 s, usable throughout, with host cut points at 5 and 12, so
// its sections are 0-5, 5-12 and 12-20. Its slices: 0-5; 5-9, 499 away from
// the first; 9-12 with a shorter signature; 12-20, 500 away from the first.
Medium clip()
{
    Medium medium = videoMedium(0, 20, {{0, 20}}, {5, 12});
    // The third slice's signature has 8 entries instead of 16; that length mismatch alone keeps it
    // from matching its neighbour.
    medium.slices = {
        SliceData{0, 5, {0.5f}, signature(1000), {}},
        SliceData{5, 9, {0.5f}, signature(1000, 1499), {}},
        SliceData{9, 12, {0.5f}, std::vector<uint16_t>(8, 1000), {}},
        SliceData{12, 20, {0.5f}, signature(1000, 1500), {}},
    };
    return medium;
}

TimeSlot footage(float start, float end, int medium = 0)
{
    // The slot is built from start and length, then end is assigned the exact argument, so float
    // rounding of start + (end − start) cannot move it.
    TimeSlot slot(start, end - start, medium);
    slot.end = end;
    return slot;
}

TimeSlot pictureAt(int medium)
{
    // A picture has a zero span at time 0 and only the isPicture flag and its medium index; the
    // selector must not stretch it.
    TimeSlot slot(0, 0, medium);
    slot.isPicture = true;
    return slot;
}

boost::shared_ptr<destl::EffectParam> transition(int kind)
{
    return boost::make_shared<TransParam>(kind);
}

// Segments of the given lengths one after another, with their selections.
struct Pieces {
    // Segments lie back to back from 0 and carry medium -1.
    std::vector<TimeSlot> segments;
    std::vector<TimeSlot> selections;
    // Starts empty; select fills it with one entry per joint, a null entry meaning a hard cut.
    EffectParamList transitions;

    Pieces(const std::vector<float>& lengths, std::vector<TimeSlot> sources) : selections(std::move(sources))
    {
        float at = 0;
        for (float length : lengths) {
            TimeSlot segment(at, length, -1);
            segments.push_back(segment);
            // Each segment starts at the previous one's computed end, so lengths accumulate
            // without gaps.
            at = segment.end;
        }
    }

    // "FADE 0.5" per joint, the name of its transition and how far its two
    // segments overlap, or "-" for a hard cut.
    std::string joints(const std::vector<TimeSlot>& before) const
    {
        std::ostringstream out;
        // Four significant digits, enough to print a value such as 0.05008 yet round float noise
        // away from 0.5 or 0.4.
        out.precision(4);
        for (size_t i = 0; i < transitions.size(); ++i) {
            out << (i ? ", " : "");
            if (!transitions[i])
                out << '-';
            else
                out << transitions[i]->getName() << ' '
                    << (segments[i].end - before[i].end) + (before[i + 1].start - segments[i + 1].start);
        }
        return out.str();
    }
};

struct Joints {
    // steadyMusic(60) runs at the tempo the cases below treat as 120 beats per minute, one beat
    // being 0.5 s.
    explicit Joints(std::vector<Medium> media, Music music = steadyMusic(60))
        : media(projectOf(std::move(media), std::move(music)))
    {
    }

    std::string run(Pieces& pieces)
    {
        // setup must come before select so the selector reads this project's music and video.
        selector.setup(this->media.music, this->media.video, 0);
        // Copied before select changes the segments in place, so joints can measure how each one
        // moved.
        const std::vector<TimeSlot> before = pieces.segments;
        // Throws std::invalid_argument when the segment and selection counts differ.
        selector.select(pieces.segments, pieces.selections, pieces.transitions);
        return pieces.joints(before);
    }

    SelectionHost media;
    TransitionSelector selector;
};

std::string spanText(const TimeSlot& slot)
{
    std::ostringstream out;
    out << slot.start << '-' << slot.end;
    return out.str();
}

// ---------------------------------------------------------------------------

struct JointCase {
    const char* name;
    std::vector<float> lengths;
    std::vector<TimeSlot> selections;
    std::function<void(TransitionSelector&)> style;
    std::string joints;
};

TEST(TransitionSelector, TheLengthFollowsTheBeatAndIsCappedByNeighboursAndFootage)
{
    // none keeps the defaults; cutEverywhere sets a name curve of the cut name at every intensity;
    // fourBeats asks for a four-beat, 2 s transition.
    auto none = [](TransitionSelector&) {};
    auto cutEverywhere = [](TransitionSelector& s) { s.setNameCurve({{0, constr::kCutName}}); };
    auto fourBeats = [](TransitionSelector& s) { s.setLengthCurve({{0, 4}}); };
    // The expected values fit a cap of 0.8 of the shorter neighbour and a hard cut at or below
    // 0.05 s: 0.5 × 0.8 = 0.4, 0.04 × 0.8 = 0.032 is a cut, 0.0625 × 0.8 = 0.05 is a cut, but
    // 0.0626 × 0.8 = 0.05008 is a fade. Footage that fills its 5-12 section exactly leaves no
    // slack, so that joint is a hard cut too.
    const JointCase cases[] = {
        {"2 s neighbours at 120 beats per minute: a fade of one beat",
         {2, 2},
         {footage(1, 3), footage(13, 15)},
         none,
         "FADE 0.5"},
        {"a neighbour of 0.04 s (0.08 beats): a hard cut", {2, 0.04f}, {footage(1, 3), footage(13, 13.04f)}, none, "-"},
        {"continuous pieces where the length would be 0: a 0.4 s fade",
         {2, 2},
         {footage(6, 8), footage(8, 10)},
         cutEverywhere,
         "FADE 0.4"},
        {"signatures 499 apart continue the shot", {2, 2}, {footage(1, 3), footage(6, 8)}, cutEverywhere, "FADE 0.4"},
        {"signatures 500 apart do not", {2, 2}, {footage(1, 3), footage(13, 15)}, cutEverywhere, "-"},
        {"signatures of different lengths do not",
         {2, 2},
         {footage(6, 8.5f), footage(9.5f, 11.5f)},
         cutEverywhere,
         "-"},
        {"neighbours of 0.5 and 3 s under a 2 s transition: 0.4 s",
         {0.5f, 3},
         {footage(1, 1.5f), footage(13, 16)},
         fourBeats,
         "FADE 0.4"},
        {"a selection that fills its section: a hard cut", {2, 7}, {footage(1, 3), footage(5, 12)}, none, "-"},
        {"exactly 0.05 s: a hard cut", {0.0625f, 2}, {footage(1, 1.0625f), footage(13, 15)}, none, "-"},
        {"just above 0.05 s: a transition", {0.0626f, 2}, {footage(1, 1.0626f), footage(13, 15)}, none, "FADE 0.05008"},
        // 7 s of footage under 3.5 s of music in the 8 s section 12-20: 1 s
        // of footage to spare is 0.5 s of music on each side.
        {"footage played faster: its slack counts in music time",
         {2, 3.5f},
         {footage(1, 3), footage(12.5f, 19.5f)},
         fourBeats,
         "FADE 1"},
        {"a selection outside every section: a hard cut", {2, 2}, {footage(1, 3), footage(21, 23)}, none, "-"},
        {"a footage selection of length 0: a hard cut", {2, 2}, {footage(1, 3), footage(13, 13)}, none, "-"},
        {"a segment of length 0: a hard cut", {2, 0}, {footage(1, 3), footage(13, 15)}, none, "-"},
        {"a picture beside footage: the footage alone caps", {2, 2}, {pictureAt(1), footage(13, 15)}, none, "FADE 0.5"},
        {"the length scale multiplies the beats",
         {2, 2},
         {footage(1, 3), footage(13, 15)},
         [](TransitionSelector& s) { s.setLengthScale(2); },
         "FADE 1"},
    };
    for (const JointCase& c : cases) {
        // A fresh selector per row keeps curves, scales and the turn counter from carrying over;
        // the picture medium is index 1 for pictureAt(1).
        Joints joints({clip(), pictureMedium()});
        c.style(joints.selector);
        Pieces pieces(c.lengths, c.selections);
        EXPECT_EQ(c.joints, joints.run(pieces)) << c.name;
    }
}

TEST(TransitionSelector, SegmentsAndFootageStretchTowardsEachOtherByHalfEach)
{
    // Three segments give two joints, the middle segment stretching at both ends.
    Joints joints({clip(), pictureMedium()});
    Pieces pieces({2, 2, 2}, {footage(1, 3), footage(13, 15), pictureAt(1)});
    // Each side of a joint moves by half the overlap: 0.25 s on each side of a 0.5 s fade.
    EXPECT_EQ("FADE 0.5, FADE 0.5", joints.run(pieces));
    EXPECT_EQ("0-2.25", spanText(pieces.segments[0]));
    EXPECT_EQ("1.75-4.25", spanText(pieces.segments[1]));
    EXPECT_EQ("3.75-6", spanText(pieces.segments[2]));
    // Footage grows the same 0.25 s towards its joint, so 13-15 becomes 12.75-15.25 while the
    // segment around it grows by the same amounts.
    EXPECT_EQ("1-3.25", spanText(pieces.selections[0]));
    EXPECT_EQ("12.75-15.25", spanText(pieces.selections[1]));
    EXPECT_EQ("0-0", spanText(pieces.selections[2])) << "a picture is not stretched";
}

// A selection mapped back to its source may start a rounding error before
// its usable range; the end of the range before is not its bound, or the
// transition would reach into footage the user cannot use.
TEST(TransitionSelector, AFootageStartJustBeforeItsUsableRangeStaysInside)
{
    // Two usable ranges, 0-8 and 10.3-20, so the transition must stay inside its own range on each
    // side.
    Joints joints({videoMedium(0, 20, {{0, 8}, {10.3f, 20}})});
    // The largest float below 10.3, so the second selection starts a hair outside its usable
    // range.
    const float justBefore = std::nextafter(10.3f, 0.0f);
    Pieces pieces({2, 2}, {footage(2, 4), footage(justBefore, justBefore + 2)});
    EXPECT_EQ("FADE 0.5", joints.run(pieces));
    EXPECT_GE(pieces.selections[1].start, 10.3f);
    // The first selection may grow only up to the end of its own range at 8.
    EXPECT_LE(pieces.selections[0].end, 8.0f);
}

TEST(TransitionSelector, FewerThanTwoSegmentsHaveNoJoint)
{
    // With zero or one segment there is no joint, so the transition list stays empty.
    for (size_t count : {0, 1}) {
        Joints joints({clip()});
        Pieces pieces(std::vector<float>(count, 2.0f), std::vector<TimeSlot>(count, footage(1, 3)));
        EXPECT_EQ("", joints.run(pieces)) << count;
        EXPECT_TRUE(pieces.transitions.empty()) << count;
    }
    Joints joints({clip()});
    Pieces mismatched({2, 2}, {footage(1, 3)});
    // Two segments but one selection is a caller error that must throw rather than read past the
    // selections.
    EXPECT_THROW(joints.run(mismatched), std::invalid_argument);
}

struct TempoCase {
    const char* name;
    float tempo;
    std::string joints;
};

// At 60 beats per minute one beat is 1 s and the fade is 1 s; a tempo of 0, a negative tempo or
// NaN falls back to 120, giving 0.5 s.
TEST(TransitionSelector, ATempoThatSaysNothingCountsAs120)
{
    const TempoCase cases[] = {
        {"60 beats per minute: one beat is 1 s", 60, "FADE 1"},
        {"0", 0, "FADE 0.5"},
        {"negative", -60, "FADE 0.5"},
        {"not a number", kNaN, "FADE 0.5"},
    };
    for (const TempoCase& c : cases) {
        // The second argument to steadyMusic is the tempo under test.
        Joints joints({clip()}, steadyMusic(60, c.tempo));
        Pieces pieces({2, 2}, {footage(1, 3), footage(13, 15)});
        EXPECT_EQ(c.joints, joints.run(pieces)) << c.name;
    }
}

// ---------------------------------------------------------------------------

// Five pictures: every joint takes a one-beat transition.
Pieces pictureRun(int joints)
{
    // joints + 1 pictures of 2 s, cycling over media 0 to 4, so fivePictures must supply the
    // media.
    std::vector<TimeSlot> selections;
    for (int i = 0; i <= joints; ++i)
        selections.push_back(pictureAt(i % 5));
    return Pieces(std::vector<float>(static_cast<size_t>(joints) + 1, 2.0f), selections);
}

std::string namesOf(const EffectParamList& transitions)
{
    std::string names;
    // A null transition prints as "-", matching the hard cut in joints.
    for (const auto& chosen : transitions)
        names += (names.empty() ? "" : " ") + (chosen ? chosen->getName() : std::string("-"));
    return names;
}

std::vector<Medium> fivePictures()
{
    return std::vector<Medium>(5, pictureMedium());
}

struct PickCase {
    const char* name;
    std::function<void(TransitionSelector&)> style;
    std::string names;
    // Steady at 0.5 when empty.
    std::vector<Sample> intensity = {};
};

TEST(TransitionSelector, TransitionsAreTakenInTurnByName)
{
    auto threeGeneric = [](TransitionSelector& s) {
        s.setTransitions({transition(TransParam::WIPE), transition(TransParam::IRIS), transition(TransParam::SLIDE)});
    };
    // In the intensity row the curve rises from 0 at 0 s to 1 at 8 s, so joints whose first
    // segments start at 0, 2, 4 and 6 s see 0, 0.25, 0.5 and 0.75; the step curve cuts below 0.4.
    // The generic list then starts at WIPE on the third joint, so joints that cut do not advance
    // the turn.
    const PickCase cases[] = {
        {"no list: the fade", [](TransitionSelector&) {}, "FADE FADE FADE FADE"},
        {"the generic list in turn", threeGeneric, "WIPE IRIS SLIDE WIPE"},
        {"a named list, by the counter as advanced",
         [](TransitionSelector& s) {
             s.setTransitions({transition(TransParam::WIPE), transition(TransParam::IRIS)});
             s.setNameCurve({{0, "SOFT"}});
             s.addNamedTransition("SOFT", transition(TransParam::BLINDS));
             s.addNamedTransition("SOFT", transition(TransParam::PIXELATE));
         },
         "PIXELATE BLINDS PIXELATE BLINDS"},
        {"a name without transitions: the fade",
         [&](TransitionSelector& s) {
             threeGeneric(s);
             s.setNameCurve({{0, "ZOOM"}});
         },
         "FADE FADE FADE FADE"},
        // Intensities 0, 0.25, 0.5 and 0.75 at the joints' first segments.
        {"names by the intensity, a step curve",
         [&](TransitionSelector& s) {
             threeGeneric(s);
             s.setNameCurve({{0, constr::kCutName}, {0.4f, constr::kTransitionName}});
         },
         "- - WIPE IRIS",
         {{0, 0}, {8, 1}}},
    };
    for (const PickCase& c : cases) {
        Music music = steadyMusic(60);
        // Only rows that give an intensity replace the music's default series.
        if (!c.intensity.empty())
            music.intensity = c.intensity;
        Joints joints(fivePictures(), music);
        c.style(joints.selector);
        Pieces pieces = pictureRun(4);
        joints.run(pieces);
        EXPECT_EQ(c.names, namesOf(pieces.transitions)) << c.name;
    }
}

// A model of the C runtime's generator and of the standard shuffle on it,
// written apart from the engine's.
class CrtShuffleModel {
public:
    // Seeded with the same value passed to crt::srand, so model and engine draw the same numbers.
    explicit CrtShuffleModel(unsigned seed) : state(seed) {}

    // The transitions picked at `joints` joints from a list of `available`.
    std::vector<int> picks(int available, int joints)
    {
        // The initial order is 0 to available − 1, reshuffled whenever the turn comes back to 0.
        std::vector<int> order;
        for (int i = 0; i < available; ++i)
            order.push_back(i);
        std::vector<int> picked;
        for (int joint = 0; joint < joints; ++joint) {
            // The turn index restarts every available picks; at 0 the whole order is shuffled
            // again.
            const int counter = joint % available;
            if (counter == 0) {
                // Remembers which index ended the previous pass before the order is reshuffled.
                const int last = order.back();
                // A forward shuffle: for each i from 1 up, element i swaps with a drawn index in
                // 0..i, one draw per step, so available − 1 draws per pass.
                for (int i = 1; i < available; ++i)
                    std::swap(order[i], order[next() % (i + 1)]);
                // If the new pass would start with the transition that just ended the last one,
                // first and last swap so no transition follows itself; with one kind this swap
                // does nothing.
                if (order.front() == last)
                    std::swap(order.front(), order.back());
            }
            picked.push_back(order[counter]);
        }
        return picked;
    }

private:
    // A linear congruential step whose result is bits 16 to 30 of the state, a value from 0 to
    // 32767.
    int next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }

    // Unsigned 32-bit, so the multiply and add wrap modulo 2^32 as the generator requires.
    uint32_t state;
};

TEST(TransitionSelector, ARandomOrderRepeatsForASeedAsTheCRuntimeShuffleHasIt)
{
    const int kinds[] = {TransParam::WIPE, TransParam::IRIS, TransParam::SLIDE, TransParam::BLINDS,
                         TransParam::PIXELATE};
    // 23 joints run through several full passes, so each reshuffle and the no-repeat rule are
    // exercised.
    constexpr int kJoints = 23;
    for (unsigned seed : {1u, 7u, 1234u, 65534u}) {
        for (int available : {1, 2, 3, 5}) {
            std::string expected;
            for (int index : CrtShuffleModel(seed).picks(available, kJoints))
                expected += (expected.empty() ? "" : " ") + TransParam(kinds[index]).getName();
            // Two runs with the same seed must give the same names, so the order depends only on
            // the seed.
            for (int run = 0; run < 2; ++run) {
                Joints joints(fivePictures());
                EffectParamList list;
                for (int i = 0; i < available; ++i)
                    list.push_back(transition(kinds[i]));
                joints.selector.setTransitions(list);
                joints.selector.setRandomOrder(true);
                // Seeded just before the run, so no other draw falls between the seed and the
                // selector's shuffles.
                crt::srand(seed);
                Pieces pieces = pictureRun(kJoints);
                joints.run(pieces);
                EXPECT_EQ(expected, namesOf(pieces.transitions)) << "seed " << seed << ", " << available << " kinds";
            }
        }
    }
}

// ---------------------------------------------------------------------------

struct HostileCase {
    const char* name;
    std::function<void(TestHost&)> plant;
    std::string apart;
    std::string continuous;
};

TEST(TransitionSelector, HostileHostAnswersGiveDefinedJointsAndEveryObjectBack)
{
    // Two runs a case: pieces of two shots (a fade of one beat), and pieces
    // continuing one shot where the name curve says "CUT" at the intensity
    // 0.5 (a 0.4 s fade).
    const HostileCase cases[] = {
        {"well answered", [](TestHost&) {}, "FADE 0.5", "FADE 0.4"},
        {"no media", [](TestHost& h) { h.overrideCount("IVideoData::sourceCount", -1); }, "-", "-"},
        {"a huge media count", [](TestHost& h) { h.overrideCount("IVideoData::sourceCount", INT32_MAX); }, "-", "-"},
        {"more media than there are", [](TestHost& h) { h.overrideCount("IVideoData::sourceCount", 40); }, "FADE 0.5",
         "FADE 0.4"},
        {"no usable ranges", [](TestHost& h) { h.overrideCount("IVideoData::usableRangeCount", 0); }, "-", "-"},
        {"a negative range count", [](TestHost& h) { h.overrideCount("IVideoData::usableRangeCount", -4); }, "-", "-"},
        {"a huge cut point count", [](TestHost& h) { h.overrideCount("IVideoData::shotBoundaryCount", INT32_MAX); },
         "FADE 0.5", "FADE 0.4"},
        {"no slices", [](TestHost& h) { h.overrideCount("IVideoData::sliceCount", 0); }, "FADE 0.5", "-"},
        {"more slices than there are", [](TestHost& h) { h.overrideCount("IVideoData::sliceCount", 9); }, "FADE 0.5",
         "FADE 0.4"},
        {"null slices", [](TestHost& h) { h.returnNull("IVideoData::getSlices"); }, "FADE 0.5", "-"},
        {"one signature cut short", [](TestHost& h) { h.overrideCount("ISlice::shortListCount", 3, 2); }, "FADE 0.5",
         "-"},
        {"no signatures: nothing differs", [](TestHost& h) { h.overrideCount("ISlice::shortListCount", -1); },
         "FADE 0.5", "FADE 0.4"},
        {"no intensity series: the name at 0", [](TestHost& h) { h.returnNull("IMusicData::intensity"); }, "FADE 0.5",
         "FADE 0.5"},
        {"no tempo series", [](TestHost& h) { h.returnNull("IMusicData::tempoCurve"); }, "FADE 0.5", "FADE 0.4"},
    };
    for (const HostileCase& c : cases) {
        for (bool continuous : {false, true}) {
            Joints joints({clip()});
            // The override is planted before run, so setup and select both meet the altered host
            // answers.
            c.plant(joints.media.host);
            // The name curve gives the transition name below intensity 0.5 and the cut name from
            // 0.5, so continuing pieces at the default 0.5 intensity become the 0.4 s fade;
            // without an intensity series the curve is read at 0 and gives the one-beat fade.
            if (continuous)
                joints.selector.setNameCurve({{0, constr::kTransitionName}, {0.5f, constr::kCutName}});
            // 6-8 and 8-10 meet inside the 5-12 section; 1-3 and 13-15 lie in different sections
            // and slices.
            Pieces pieces({2, 2}, continuous ? std::vector<TimeSlot>{footage(6, 8), footage(8, 10)}
                                             : std::vector<TimeSlot>{footage(1, 3), footage(13, 15)});
            EXPECT_EQ(continuous ? c.continuous : c.apart, joints.run(pieces))
                << c.name << (continuous ? ", continuing" : ", apart");
        }
    }
}

TEST(TransitionSelector, TimesThatAreNotNumbersGiveDefinedJoints)
{
    // Slices without times: both pieces are judged by the first slice.
    Medium timeless = clip();
    // Every slice gets NaN for both start and end.
    for (SliceData& slice : timeless.slices)
        slice.start = slice.end = kNaN;
    // A usable range without bounds: no section holds anything.
    Medium unbounded = clip();
    // A usable range and a cut point that are both NaN, so no section can hold a selection.
    unbounded.usable = {{kNaN, kNaN}};
    unbounded.shots = {kNaN};
    for (const auto& [medium, joint] :
         std::vector<std::pair<Medium, std::string>>{{timeless, "FADE 0.4"}, {unbounded, "-"}}) {
        Joints joints({medium});
        // Cut name everywhere, so continuing pieces turn into the 0.4 s fade and all others into a
        // hard cut.
        joints.selector.setNameCurve({{0, constr::kCutName}});
        Pieces pieces({2, 2}, {footage(6, 8), footage(8, 10)});
        EXPECT_EQ(joint, joints.run(pieces));
    }
}

} // namespace
