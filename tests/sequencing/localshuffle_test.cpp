// The bounded-displacement shuffle: the same swaps as a scan of every
// candidate position would make, one draw per position, and no element more
// than the radius from where it started.
#include "platform/crand.h"
#include "sequencing/localshuffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

// The shuffle as plainly as it can be said: for every position, every
// position of the range is looked at for a partner.
void scanningShuffle(std::vector<int>& list, int radius, int first, int last)
{
    // An empty or one-position range, or a radius of zero or less, returns before any draw; the
    // third test expects the same from localShuffle.
    if (first >= last || radius <= 0)
        return;
    // origin[k] is the starting index of the element now at k. It is swapped along with the list,
    // so the radius is checked against where each element began.
    std::vector<int> origin(list.size());
    std::iota(origin.begin(), origin.end(), 0);
    for (int i = first; i <= last; ++i) {
        std::vector<int> candidates;
        // Position b qualifies when the element at b would sit within the radius of its origin at
        // i, and the element at i would do the same at b. Every earlier swap kept both elements
        // within the radius, so b == i always qualifies and the list is never empty.
        for (int b = first; b <= last; ++b)
            if (std::abs(origin[static_cast<size_t>(b)] - i) <= radius &&
                std::abs(origin[static_cast<size_t>(i)] - b) <= radius)
                candidates.push_back(b);
        // There is exactly one draw per position, reduced to an index. For example, with
        // candidates {3, 4, 5} and a draw of 7, 7 % 3 = 1 picks 4.
        const int d = candidates[static_cast<unsigned>(crt::rand()) % static_cast<unsigned>(candidates.size())];
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(d)]);
        std::swap(origin[static_cast<size_t>(i)], origin[static_cast<size_t>(d)]);
    }
}

std::vector<int> identity(int n)
{
    std::vector<int> list(static_cast<size_t>(n));
    std::iota(list.begin(), list.end(), 0);
    return list;
}

struct ShuffleCase {
    int size;
    int radius;
    int first;
    int last;
};

TEST(LocalShuffle, MakesTheSwapsOfAFullScan)
{
    // The cases cover radii of at least the size, where every position of the range qualifies, and
    // ranges that leave the ends out.
    const ShuffleCase cases[] = {
        {2, 1, 0, 1},     {5, 1, 0, 4},    {11, 3, 0, 10},   {11, 3, 1, 9},      {40, 7, 0, 39},
        {40, 40, 0, 39},  {40, 1000, 2, 37}, {200, 25, 0, 199}, {300, 150, 1, 298}, {64, 63, 0, 63},
    };
    for (const ShuffleCase& c : cases) {
        for (unsigned seed : {1u, 7470u, 65534u}) {
            std::vector<int> fast = identity(c.size);
            std::vector<int> scanned = identity(c.size);
            crt::srand(seed);
            constr::localShuffle(fast, c.radius, c.first, c.last);
            // Each case reseeds before each shuffle. Comparing the next draw after both shuffles
            // shows that they consumed the same number of draws.
            const int nextAfterFast = crt::rand();
            crt::srand(seed);
            scanningShuffle(scanned, c.radius, c.first, c.last);
            EXPECT_EQ(scanned, fast) << c.size << " radius " << c.radius << " seed " << seed;
            EXPECT_EQ(crt::rand(), nextAfterFast) << "one draw per position";
        }
    }
}

TEST(LocalShuffle, KeepsEveryElementWithinTheRadiusAndOutsideTheRangeInPlace)
{
    crt::srand(99);
    for (int radius : {1, 2, 5}) {
        std::vector<int> list = identity(50);
        constr::localShuffle(list, radius, 3, 45);
        std::vector<int> sorted = list;
        std::sort(sorted.begin(), sorted.end());
        // The sorted copy matching the identity proves the result is a permutation.
        EXPECT_EQ(identity(50), sorted);
        for (int k = 0; k < 50; ++k) {
            EXPECT_LE(std::abs(list[static_cast<size_t>(k)] - k), radius);
            if (k < 3 || k > 45) {
                EXPECT_EQ(k, list[static_cast<size_t>(k)]);
            }
        }
        // With seed 99, every radius is expected to move at least one element.
        EXPECT_NE(identity(50), list);
    }
}

TEST(LocalShuffle, NothingHappensWithoutARangeOrARadius)
{
    crt::srand(5);
    // The first draw after seeding with 5. Each case reseeds and expects this draw to still come
    // next.
    const int first = crt::rand();
    for (ShuffleCase c : {ShuffleCase{10, 0, 0, 9}, ShuffleCase{10, -2, 0, 9}, ShuffleCase{10, 3, 4, 4},
                          ShuffleCase{10, 3, 6, 2}}) {
        crt::srand(5);
        std::vector<int> list = identity(c.size);
        constr::localShuffle(list, c.radius, c.first, c.last);
        EXPECT_EQ(identity(c.size), list);
        EXPECT_EQ(first, crt::rand()) << "no draw";
    }
}

} // namespace
