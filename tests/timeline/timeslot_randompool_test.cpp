#include "platform/crand.h"
#include "timeline/randompool.h"
#include "timeline/timeslot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TimeSlot, ConstructorTakesALength)
{
    TimeSlot slot(2.5f, 1.0f, 3);
    EXPECT_EQ(2.5f, slot.start);
    EXPECT_EQ(3.5f, slot.end);
    EXPECT_FALSE(slot.isPicture);
    EXPECT_EQ(3, slot.sourceIndex);
    EXPECT_EQ(-1, slot.sourceId);
    EXPECT_EQ(-1, slot.position);
    EXPECT_EQ(1.0, slot.duration());
    EXPECT_EQ(0.0, TimeSlot(0, 0, -1).duration());
}

std::vector<double> drawAfterSeed(unsigned seed, int count)
{
    crt::srand(seed);
    RandomPool pool;
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(pool.next());
    return values;
}

// Values of an independent implementation of the subtractive method.
TEST(RandomPool, DrawsTheKnownSequenceForASeed)
{
    std::vector<double> values = drawAfterSeed(7470, 5);
    const double expected[] = {0.408651494, 0.60270095, 0.591766468, 0.343844422, 0.327723202};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(expected[i], values[i], 1e-12) << i;
    EXPECT_EQ(values, drawAfterSeed(7470, 5));
}

TEST(RandomPool, UsesFiftyValuesToMakeAndOnePerDraw)
{
    crt::srand(99);
    for (int i = 0; i < 52; ++i)
        crt::rand();
    int expectedNext = crt::rand();

    crt::srand(99);
    RandomPool pool;
    pool.next();
    pool.next();
    EXPECT_EQ(expectedNext, crt::rand());
}

TEST(RandomPool, ValuesStayInRange)
{
    crt::srand(12345);
    RandomPool pool;
    for (int i = 0; i < 5000; ++i) {
        double v = pool.next();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        double u = pool.uniform(0.125f, 0.875f);
        ASSERT_GE(u, 0.125);
        ASSERT_LT(u, 0.875);
    }
}

// All pools share one generator: a fresh seed restarts it, so the second pool's
// values do not depend on how far the first one drew.
TEST(RandomPool, FreshSeedRestartsTheSharedGenerator)
{
    crt::srand(4242);
    RandomPool first;
    first.next();
    RandomPool secondA;
    double a = secondA.next();

    crt::srand(4242);
    RandomPool firstAgain;
    for (int i = 0; i < 20; ++i)
        firstAgain.next();
    // Bring the C runtime generator to the same place as in the first run.
    crt::srand(4242);
    for (int i = 0; i < 51; ++i)
        crt::rand();
    RandomPool secondB;
    double b = secondB.next();
    EXPECT_EQ(a, b);
}

} // namespace
