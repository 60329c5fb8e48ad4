// The module's progress record: what reports store, and how a cancellation
// request is acted on once.
#include "utils/progress.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Writes the whole record under ProgressLock, so a test can plant a cancellation request without
// going through the reporting calls.
void setRecord(int progress, int total, bool cancel)
{
    ProgressLock lock;
    lock.state() = ProgressState{progress, total, cancel};
}

// Returns a copy taken under the lock; each call locks again, so two reads may see different
// records.
ProgressState record()
{
    ProgressLock lock;
    return lock.state();
}

// The record belongs to the module and outlives each test, so it is reset to 0 of 100 with no
// cancellation before and after every test.
class Progress : public ::testing::Test {
protected:
    void SetUp() override { setRecord(0, 100, false); }
    void TearDown() override { setRecord(0, 100, false); }
};

struct UpdateCase {
    int stored;
    int reported;
    int expected;
};

TEST_F(Progress, AReportAboveTheStoredValueStoresOneMore)
{
    // A report above the stored value stores it plus one, so 0 then 75 gives 76; otherwise the
    // report itself is stored, so 81 then 75 gives 75; the total is replaced every time.
    const UpdateCase cases[] = {{0, 75, 76}, {76, 80, 81}, {81, 75, 75}, {75, 75, 75}, {0, 0, 0}};
    for (const UpdateCase& c : cases) {
        ProgressState state{c.stored, 100, false};
        state.update(c.reported, 200);
        EXPECT_EQ(c.expected, state.progress) << c.stored << " then " << c.reported;
        EXPECT_EQ(200, state.total);
    }
}

TEST_F(Progress, ReportsStoreIntoTheModulesRecord)
{
    reportProgress(75, 100);
    reportProgress(80, 100);
    EXPECT_EQ(81, record().progress);
    setProgress(10, 50);
    EXPECT_EQ(10, record().progress);
    EXPECT_EQ(50, record().total);
}

TEST_F(Progress, AReportActsOnACancellationOnceAndStoresFirst)
{
    setRecord(0, 100, true);
    try {
        reportProgress(75, 100);
        FAIL() << "no cancellation";
    } catch (const CancelException& cancel) {
        EXPECT_STREQ("Cancel request", cancel.what());
    }
    EXPECT_FALSE(record().cancel);
    EXPECT_EQ(76, record().progress);
    EXPECT_NO_THROW(reportProgress(80, 100));
}

TEST_F(Progress, SetProgressNeitherChecksNorClearsACancellation)
{
    setRecord(0, 100, true);
    EXPECT_NO_THROW(setProgress(30, 100));
    EXPECT_EQ(31, record().progress);
    EXPECT_TRUE(record().cancel);
    EXPECT_THROW(checkCancel(), CancelException);
    EXPECT_FALSE(record().cancel);
    EXPECT_NO_THROW(checkCancel());
}

TEST_F(Progress, TheLockIsLeftWhenTheCancellationLeavesItsScope)
{
    setRecord(0, 100, true);
    EXPECT_THROW(checkCancel(), CancelException);
    // Had the throw left the lock held, setProgress here would block and join would never return.
    std::thread other([] { setProgress(5, 100); });
    other.join();
    EXPECT_EQ(6, record().progress);
}

} // namespace
