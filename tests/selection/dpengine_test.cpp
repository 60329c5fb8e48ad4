// The dynamic programme on material made by hand: even starts without slack,
// a single segment, ties, attractions and the all-slots flag, the back-pointer
// table in a temporary file (its size, the free space it needs, every failing
// write, seek and read, and only our own file touched), cancellation and
// progress inside the programme, and material it cannot describe.
#include "platform/crand.h"
#include "selection/dpengine.h"
#include "tests/support/scopedtempdir.h"
#include "utils/progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

using constr::DPEngine;
using constr::PartitionMaterial;
using constr::ScoreTableStore;
using constr::SegmentTarget;

namespace fs = std::filesystem;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kStep = DPEngine::kStep;

// Selections wanting these many steps of footage.
std::vector<TimeSlot> wanting(const std::vector<int>& steps)
{
    std::vector<TimeSlot> selections;
    for (int s : steps)
        selections.emplace_back(0.0f, static_cast<float>(s) * kStep, -1);
    return selections;
}

PartitionMaterial axisOf(int steps, std::vector<FloatPair> attractions = {}, std::vector<float> itemEnds = {})
{
    PartitionMaterial material;
    material.virtualLength = static_cast<float>(steps) * kStep;
    material.attractions = std::move(attractions);
    material.itemEnds = std::move(itemEnds);
    return material;
}

// Every step's features are so large that scores round alike: the jitter and
// the gap prior vanish in them, and every start of a segment ties.
PartitionMaterial tiedAxisOf(int steps, std::vector<SegmentTarget>& targets, size_t segments)
{
    PartitionMaterial material = axisOf(steps);
    material.sampleTimes = {0.0f};
    material.sampleFeatures = {{1.0e8f, 0.0f, 0.9f}};
    targets.assign(segments, SegmentTarget{{0.0f}, {1.0f}});
    return material;
}

// The temporary folder's files by name.
std::string filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// A table file that keeps count of what is done to it and fails the
// operation a test names.
class WatchedTable : public utils::TempFile {
public:
    struct Log {
        int creates = 0;
        ULONGLONG created = 0;
        int writes = 0;
        std::vector<int> progressAtWrites;
        bool fileOpenAtWrites = true;
    };
    enum class Fault { None, Create, Write, Seek, Read, StrayPointer };

    WatchedTable(Log& log, Fault fault) : log_(log), fault_(fault) {}

    bool create(ULONGLONG size) override
    {
        ++log_.creates;
        log_.created = size;
        made_ = fault_ != Fault::Create && TempFile::create(size);
        return made_;
    }
    bool write(const void* buffer, DWORD count) override
    {
        ++log_.writes;
        log_.progressAtWrites.push_back(ProgressLock().state().progress);
        log_.fileOpenAtWrites = log_.fileOpenAtWrites && isOpen();
        return fault_ != Fault::Write && TempFile::write(buffer, count);
    }
    int64_t seek(int64_t distance, DWORD moveMethod) override
    {
        // Only the trace back seeks past the start of a made table.
        if (fault_ == Fault::Seek && made_ && distance > 0)
            return -1;
        return TempFile::seek(distance, moveMethod);
    }
    bool read(void* buffer, DWORD count) override
    {
        if (fault_ == Fault::Read)
            return false;
        const bool read = TempFile::read(buffer, count);
        // The last read of three segments' trace back: nothing reads after it.
        if (fault_ == Fault::StrayPointer && ++reads_ == 2)
            *static_cast<int32_t*>(buffer) = 1000;
        return read;
    }

private:
    Log& log_;
    Fault fault_;
    bool made_ = false;
    int reads_ = 0;
};

// The module's store for one test, put back afterwards.
class ScopedStore {
public:
    explicit ScopedStore(ScoreTableStore store) : previous_(constr::setScoreTableStore(std::move(store))) {}
    ~ScopedStore() { constr::setScoreTableStore(previous_); }
    ScopedStore(const ScopedStore&) = delete;
    ScopedStore& operator=(const ScopedStore&) = delete;

private:
    ScoreTableStore previous_;
};

ScoreTableStore watchedStore(WatchedTable::Log& log, WatchedTable::Fault fault = WatchedTable::Fault::None,
                             ULONGLONG freeBytes = ULONGLONG{1} << 40)
{
    return {[freeBytes] { return freeBytes; },
            [&log, fault] { return std::make_unique<WatchedTable>(log, fault); }};
}

struct Placement {
    std::vector<int> starts;
    std::vector<bool> flags;
    std::vector<TimeSlot> selections;
};

Placement place(const std::vector<int>& steps, const PartitionMaterial& material,
                std::vector<SegmentTarget> targets = {}, bool allSlots = false)
{
    crt::srand(1);
    Placement placed;
    placed.selections = wanting(steps);
    DPEngine engine;
    engine.setup(placed.selections, material, std::move(targets), allSlots);
    engine.run(placed.starts);
    engine.startsToTimes(placed.selections, placed.starts, placed.flags);
    return placed;
}

std::string joined(const std::vector<int>& values)
{
    std::ostringstream out;
    for (size_t i = 0; i < values.size(); ++i)
        out << (i ? " " : "") << values[i];
    return out.str();
}

std::string flagText(const std::vector<bool>& flags)
{
    std::string text;
    for (bool flag : flags)
        text += flag ? '1' : '0';
    return text;
}

class DPEngineTest : public ::testing::Test {
protected:
    void SetUp() override { ProgressLock().state() = ProgressState{}; }
    void TearDown() override { ProgressLock().state() = ProgressState{}; }

    ScopedTempDir temp;
};

// ---------------------------------------------------------------------------

struct EvenCase {
    const char* name;
    std::vector<int> steps;
    int axis;
    std::string starts;
    std::string flags;
};

TEST_F(DPEngineTest, WithoutSlackTheStretchesFollowEvenlyOverlappingWhereTheFootageFallsShort)
{
    const EvenCase cases[] = {
        {"no slack: each follows the last", {4, 4, 4}, 12, "0 4 8", "110"},
        {"short by 1: overlaps of ceil(1 / 3) = 1", {4, 4, 1}, 8, "0 3 6", "000"},
        {"starts below 0 become 0", {1, 1, 1, 6}, 3, "0 0 0 0", "0000"},
        {"the last stretch is pulled back to the axis' end", {4, 4, 4}, 9, "0 3 5", "000"},
        {"no axis at all", {2, 3}, 0, "0 0", "00"},
    };
    for (const EvenCase& c : cases) {
        WatchedTable::Log log;
        ScopedStore store(watchedStore(log));
        const Placement placed = place(c.steps, axisOf(c.axis));
        EXPECT_EQ(c.starts, joined(placed.starts)) << c.name;
        EXPECT_EQ(c.flags, flagText(placed.flags)) << c.name;
        EXPECT_EQ(0, log.creates) << c.name;
    }
}

TEST_F(DPEngineTest, ASingleSegmentTakesTheBestStartTheEarliestOfEqualOnesAndWritesNoRow)
{
    WatchedTable::Log log;
    ScopedStore store(watchedStore(log));
    // A highlight over steps 20 .. 24 draws the stretch of 4 onto it.
    const Placement drawn = place({4}, axisOf(40, {{20 * kStep, 24 * kStep}}));
    EXPECT_EQ("20", joined(drawn.starts));
    EXPECT_EQ(5.0f, drawn.selections[0].start);
    EXPECT_EQ(6.0f, drawn.selections[0].end);

    std::vector<SegmentTarget> targets;
    const PartitionMaterial tied = tiedAxisOf(40, targets, 1);
    EXPECT_EQ("0", joined(place({4}, tied, targets).starts));
    EXPECT_EQ(2, log.creates);
    EXPECT_EQ(ULONGLONG{37 * 4}, log.created);
    EXPECT_EQ(0, log.writes);
}

TEST_F(DPEngineTest, OfEqualScoresTheFirstPredecessorAndTheEarliestLastStartWin)
{
    WatchedTable::Log log;
    ScopedStore store(watchedStore(log));
    std::vector<SegmentTarget> targets;
    const PartitionMaterial tied = tiedAxisOf(20, targets, 3);
    const Placement placed = place({2, 2, 2}, tied, targets);
    EXPECT_EQ("0 2 4", joined(placed.starts));
    EXPECT_EQ("110", flagText(placed.flags));
    EXPECT_EQ(2, log.writes);
}

TEST_F(DPEngineTest, AttractionsDrawTheStretchesAndTheAllSlotsFlagShrinksThemToTheirMiddle)
{
    WatchedTable::Log log;
    ScopedStore store(watchedStore(log));
    // Two highlights, each drawing one stretch of 4 over it.
    const Placement placed = place({4, 4}, axisOf(40, {{1.0f, 2.0f}, {5.0f, 6.0f}}));
    EXPECT_EQ("4 20", joined(placed.starts));
    EXPECT_EQ("00", flagText(placed.flags));

    using Intervals = std::vector<std::pair<int, int>>;
    EXPECT_EQ((Intervals{{24, 24}}), DPEngine::attractionIntervals({{4.0f, 8.0f}}, true));
    EXPECT_EQ((Intervals{{16, 32}}), DPEngine::attractionIntervals({{4.0f, 8.0f}}, false));
    // A range that is not a number attracts nothing; one far off the axis
    // stays a range of steps.
    EXPECT_EQ((Intervals{{-(1 << 30), 4}}), DPEngine::attractionIntervals({{kNaN, 1.0f}, {-1.0e30f, 1.0f}}, false));
}

TEST_F(DPEngineTest, AnItemEndInsideAStretchCostsAndPushesItAside)
{
    WatchedTable::Log log;
    ScopedStore store(watchedStore(log));
    // An attraction over steps 8 .. 16 draws a stretch of 8 to start 8; an
    // item end at step 12 in the middle of that stretch costs it 2.25, so the
    // stretch ends at the item end instead (start 4, sin(pi/4) + 2.5).
    EXPECT_EQ("8", joined(place({8}, axisOf(32, {{2.0f, 4.0f}})).starts));
    EXPECT_EQ("4", joined(place({8}, axisOf(32, {{2.0f, 4.0f}}, {3.0f})).starts));
}

// ---------------------------------------------------------------------------

TEST_F(DPEngineTest, TheTableIsSizedIn64BitsAndMustFitTheFreeSpaceBeforeAnyFileIsMade)
{
    // 65,536 segments of one step over 131,072 steps: (65,536 + 1) x 65,536
    // x 4 bytes, four times what 32 bits hold.
    const ULONGLONG tableBytes = ULONGLONG{65537} * 65536 * 4;
    std::vector<int> steps(65536, 1);
    {
        WatchedTable::Log log;
        ScopedStore store(watchedStore(log, WatchedTable::Fault::None, tableBytes - 1));
        try {
            place(steps, axisOf(131072));
            ADD_FAILURE() << "no error";
        } catch (const InsufficientDiskSpaceError& error) {
            EXPECT_STREQ("DPEngine segScoresFile", error.what());
            EXPECT_EQ(E_OUTOFMEMORY, error.result());
        }
        EXPECT_EQ(0, log.creates);
    }
    WatchedTable::Log log;
    ScopedStore store(watchedStore(log, WatchedTable::Fault::Create, tableBytes));
    try {
        place(steps, axisOf(131072));
        ADD_FAILURE() << "no error";
    } catch (const InsufficientDiskSpaceError& error) {
        EXPECT_STREQ("DPEngine prvStartsFile", error.what());
    }
    EXPECT_EQ(tableBytes, log.created);
    EXPECT_EQ("", filesIn(temp.path()));
}

TEST_F(DPEngineTest, ATableThatFailsEndsTheProgrammeWithTheDiskSpaceErrorAndGoes)
{
    using Fault = WatchedTable::Fault;
    const std::pair<const char*, Fault> cases[] = {
        {"a write fails", Fault::Write},
        {"a seek fails", Fault::Seek},
        {"a read fails", Fault::Read},
        {"a back pointer outside its segment's starts", Fault::StrayPointer},
    };
    for (const auto& c : cases) {
        WatchedTable::Log log;
        ScopedStore store(watchedStore(log, c.second));
        EXPECT_THROW(place({4, 4, 4}, axisOf(40, {{1.0f, 2.0f}})), InsufficientDiskSpaceError) << c.first;
        EXPECT_EQ("", filesIn(temp.path())) << c.first;
    }
}

TEST_F(DPEngineTest, TheTableIsOpenOnlyWhileTheProgrammeRunsAndTouchesNoFileInTheTemporaryFolder)
{
    std::ofstream(temp.path() + "velvet.txt") << "not ours";
    std::ofstream(temp.path() + "vel12345.tmp") << "not of our form";
    utils::TempFile other;
    ASSERT_TRUE(other.create(16));
    const std::string before = filesIn(temp.path());

    WatchedTable::Log log;
    ScopedStore store(watchedStore(log));
    const Placement placed = place({4, 4, 4}, axisOf(40, {{1.0f, 2.0f}}));
    EXPECT_EQ(2, log.writes);
    EXPECT_TRUE(log.fileOpenAtWrites);
    EXPECT_EQ(before, filesIn(temp.path()));
}

TEST_F(DPEngineTest, EachRowChecksForACancellationThenReportsItsProgress)
{
    WatchedTable::Log log;
    {
        ScopedStore store(watchedStore(log));
        place({4, 4, 4, 4}, axisOf(40));
    }
    // 10 + 60·g / 4 for rows 1 to 3, each report one above the last.
    EXPECT_THAT(log.progressAtWrites, ::testing::ElementsAre(26, 41, 56));

    ScopedStore store({[] {
                           ProgressLock().state().cancel = true;
                           return ULONGLONG{1} << 40;
                       },
                       nullptr});
    EXPECT_THROW(place({4, 4, 4, 4}, axisOf(40)), CancelException);
    EXPECT_FALSE(ProgressLock().state().cancel);
    EXPECT_EQ("", filesIn(temp.path()));
}

// ---------------------------------------------------------------------------

struct DistanceCase {
    const char* name;
    std::vector<float> target;
    std::vector<float> weights;
    std::vector<float> features;
    float distance;
};

TEST(WeightedL1Distance, IsTheMeanWeightedDifferenceOverTheWeightedEntriesOfTheShortest)
{
    const DistanceCase cases[] = {
        {"one entry", {0.5f}, {1}, {0.25f}, 0.25f},
        {"entries of weight 0 do not count", {0.5f, -1, 0}, {1, 0, 1}, {1, 9, 0.5f}, 0.5f},
        {"weights scale", {0, 0}, {2, 1}, {1, 1}, 1.5f},
        {"features shorter than the target", {0, 0, 0}, {1, 1, 1}, {1}, 1.0f},
        {"a target shorter than the features", {0}, {1}, {0.5f, 9, 9}, 0.5f},
        {"no weight", {0.5f}, {0}, {0.25f}, 0.0f},
        {"nothing to compare", {}, {}, {1}, 0.0f},
    };
    for (const DistanceCase& c : cases)
        EXPECT_EQ(c.distance, constr::weightedL1Distance(c.target, c.weights, c.features)) << c.name;
}

TEST_F(DPEngineTest, MaterialItCannotDescribeGivesDefinedPlacements)
{
    WatchedTable::Log log;
    ScopedStore store(watchedStore(log));
    // Selections that want no footage time still take one step each.
    std::vector<TimeSlot> selections{TimeSlot(0, 0, -1), TimeSlot(0, -3, -1), TimeSlot(0, kNaN, -1)};
    DPEngine engine;
    engine.setup(selections, axisOf(12), {}, false);
    std::vector<int> starts;
    engine.run(starts);
    for (int start : starts)
        EXPECT_TRUE(start >= 0 && start < 12);

    // Steps without a third feature, features shorter than the target, no
    // samples at all: the programme runs.
    PartitionMaterial sparse = axisOf(30, {{kNaN, kNaN}, {-1.0e30f, 1.0e30f}}, {kNaN, -5.0f, 1.0e30f, 2.0f});
    sparse.sampleTimes = {0.0f, 1.0f};
    sparse.sampleFeatures = {{0.5f}, {}};
    const Placement placed = place({3, 3}, sparse, {SegmentTarget{{0.2f, 0.3f, 0.4f}, {1, 1, 1}}});
    ASSERT_EQ(2u, placed.starts.size());
    EXPECT_LE(placed.starts[0] + 3, placed.starts[1]);

    // An axis of no length or not a number holds no step.
    EXPECT_EQ("0 0", joined(place({2, 2}, axisOf(0)).starts));
    PartitionMaterial none;
    none.virtualLength = kNaN;
    EXPECT_EQ("0", joined(place({2}, none).starts));
    EXPECT_THROW(place({2}, axisOf(2 * DPEngine::kMaxSteps)), ConstructionError);
}

} // namespace
