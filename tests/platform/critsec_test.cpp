/*
 * Tests the CRITICAL_SECTION functions: recursive entry by the owner, exclusion between threads,
 * and the exception thrown when a section is entered before initialisation or after deletion. The
 * fixture initialises a section before each test and deletes it afterwards.
 */
#include "platform/critsec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class CriticalSection : public ::testing::Test {
protected:
    void SetUp() override { InitializeCriticalSection(&section); }
    void TearDown() override { DeleteCriticalSection(&section); }

    CRITICAL_SECTION section;
};

TEST_F(CriticalSection, TheOwnerEntersAgainAndOthersWaitUntilItLeavesAsOftenAsItEntered)
{
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    // The other thread may enter only once the owner has left as many times as it entered.
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&section);
        entered = true;
        LeaveCriticalSection(&section);
    });
    LeaveCriticalSection(&section);
    // Gives the other thread time to try while one level is still held; it must not get in.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(entered);
    LeaveCriticalSection(&section);
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(CriticalSection, KeepsThreadsApart)
{
    int total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&section);
                ++total;
                LeaveCriticalSection(&section);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Four threads times 20000 increments; any lost update would show as a lower total.
    EXPECT_EQ(80000, total);
}

TEST(CriticalSectionLifetime, EnteringOneThatIsNotInitialisedIsAClearError)
{
    CRITICAL_SECTION section;
    EXPECT_THROW(EnterCriticalSection(&section), std::bad_optional_access);
    InitializeCriticalSection(&section);
    DeleteCriticalSection(&section);
    // Deleting returns the section to the state where entering throws.
    EXPECT_THROW(EnterCriticalSection(&section), std::bad_optional_access);
}

} // namespace
