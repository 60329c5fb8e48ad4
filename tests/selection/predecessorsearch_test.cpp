// The predecessor search against the plain scan it stands for, on rows of
// every kind: ties, rows that rise like the programme's, values so large that
// the prior vanishes in their rounding, values that are not numbers and
// infinities, in windows long enough for every level of its blocks.
#include "selection/predecessorsearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

namespace {

using constr::PredecessorSearch;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// The scan as the programme's definition has it.
int64_t plainScan(const std::vector<float>& previous, const std::vector<float>& prior, int64_t from, int64_t k)
{
    float best = previous[static_cast<size_t>(from)] + prior[static_cast<size_t>(k - from)];
    int64_t bestJ = from;
    for (int64_t j = from + 1; j <= k; ++j) {
        const float value = previous[static_cast<size_t>(j)] + prior[static_cast<size_t>(k - j)];
        if (value > best) {
            best = value;
            bestJ = j;
        }
    }
    return bestJ;
}

// The choices of one row, start by start, each scan starting at the last
// choice: "j j j ...".
std::string choices(const std::vector<float>& previous, const std::vector<float>& prior, PredecessorSearch* search)
{
    std::ostringstream out;
    if (search)
        search->prepare(previous);
    int64_t from = 0;
    for (int64_t k = 0; k < static_cast<int64_t>(previous.size()); ++k) {
        from = search ? search->best(from, k).first : plainScan(previous, prior, from, k);
        out << from << ' ';
    }
    return out.str();
}

std::vector<float> gapPrior(size_t width)
{
    std::vector<float> prior(width, -0.9f);
    for (size_t d = 1; d < width; ++d)
        prior[d] = static_cast<float>(-0.9 / std::sqrt(static_cast<double>(d)));
    return prior;
}

// Never falling, with flat runs.
std::vector<float> steppedPrior(size_t width, std::mt19937& random)
{
    std::vector<float> prior(width);
    float value = -2.0f;
    for (float& p : prior) {
        if (random() % 3 == 0)
            value += static_cast<float>(random() % 100) / 200.0f;
        p = value;
    }
    return prior;
}

std::vector<float> row(int kind, size_t width, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> values(width);
    float trend = 0.0f;
    for (float& v : values) {
        switch (kind) {
        case 0: // few values: ties everywhere
            v = static_cast<float>(random() % 4);
            break;
        case 1:
            v = unit(random) * 3.0f;
            break;
        case 2: // a rising trend with bumps, as accumulated scores are
            trend += unit(random) * 0.01f;
            v = trend + (random() % 7 == 0 ? unit(random) : 0.0f);
            break;
        case 3: // the prior vanishes in the rounding
            v = 1.0e8f + static_cast<float>(random() % 3) * 8.0f;
            break;
        default: {
            const unsigned pick = random() % 12;
            v = pick == 0 ? kNaN : pick == 1 ? kInfinity : pick == 2 ? -kInfinity : unit(random);
        }
        }
    }
    return values;
}

TEST(PredecessorSearch, ChoosesAsThePlainScanForEveryStartOfEveryRow)
{
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const size_t width = 1 + random() % (round % 10 == 0 ? 3000 : 300);
        const std::vector<float> prior = round % 2 ? gapPrior(width) : steppedPrior(width, random);
        PredecessorSearch search(prior);
        // Two rows through one search: nothing of the first stays.
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<float> previous = row((round + pass) % 5, width, random);
            ASSERT_EQ(choices(previous, prior, nullptr), choices(previous, prior, &search))
                << "round " << round << " pass " << pass << " width " << width;
        }
    }
}

TEST(PredecessorSearch, OfEqualCandidatesTheFirstFoundStays)
{
    const std::vector<float> previous(40, 1.0f);
    PredecessorSearch search(std::vector<float>(40, -0.5f));
    std::string allFirst;
    for (int k = 0; k < 40; ++k)
        allFirst += "0 ";
    EXPECT_EQ(allFirst, choices(previous, {}, &search));
    // A not-a-number first candidate is never replaced.
    std::vector<float> first(8, 1.0f);
    first[0] = kNaN;
    PredecessorSearch again(gapPrior(8));
    EXPECT_EQ("0 0 0 0 0 0 0 0 ", choices(first, {}, &again));
}

} // namespace
