/*
 * Implements the subtractive generator and the pool that draws from it. One file-scope state holds
 * a table using indices 1 to 55 and two cursors that stay 31 apart. restart fills the table from a
 * seed, and each draw stores the wrapped difference at the first cursor. RandomPool keeps fifty
 * negated C runtime values, and any negative cell restarts the shared generator on its first draw,
 * then becomes 31.
 */
#include "timeline/randompool.h"

#include "platform/crand.h"


namespace {

constexpr int32_t kModulus = 1000000000;
constexpr int32_t kSeedConstant = 161803398;
constexpr int kSeedCount = 50;

struct SubtractiveState {
    int32_t table[56];
    int next;
    int nextp;
    int started;
};

// Zero-initialised at load, never reset.
SubtractiveState generator;

int32_t wrap(int32_t value)
{
    return value < 0 ? value + kModulus : value;
}

void restart(int32_t& seed)
{
    SubtractiveState& g = generator;
    g.started = 1;
    // The magnitude is taken in unsigned arithmetic, so negating INT32_MIN cannot overflow.
    uint32_t magnitude = seed < 0 ? 0u - static_cast<uint32_t>(seed) : static_cast<uint32_t>(seed);
    int32_t mj = static_cast<int32_t>((static_cast<uint32_t>(kSeedConstant) - magnitude) % kModulus);
    g.table[55] = mj;
    int32_t mk = 1;
    for (int i = 1; i <= 54; ++i) {
        // Because 21 and 55 share no factor, this visits each index from 1 to 54 once.
        int ii = (21 * i) % 55;
        g.table[ii] = mk;
        mk = wrap(mj - mk);
        mj = g.table[ii];
    }
    for (int pass = 0; pass < 4; ++pass)
        for (int i = 1; i <= 55; ++i)
            g.table[i] = wrap(g.table[i] - g.table[1 + (i + 30) % 55]);
    g.next = 0;
    g.nextp = 31;
    // Setting the cell to 31 makes it non-negative, so later draws through it do not restart.
    seed = 31;
}

} // namespace

double subtractiveRandom(int32_t& seed)
{
    SubtractiveState& g = generator;
    if (seed < 0 || g.started == 0)
        restart(seed);
    if (++g.next == 56)
        g.next = 1;
    if (++g.nextp == 56)
        g.nextp = 1;
    int32_t mj = wrap(g.table[g.next] - g.table[g.nextp]);
    g.table[g.next] = mj;
    // mj lies in [0, 10^9), so the result lies in [0, 1).
    return mj * 1e-9;
}

RandomPool::RandomPool()
{
    seeds_.reserve(kSeedCount);
    for (int k = 0; k < kSeedCount; ++k)
        seeds_.push_back(-crt::rand());
}

double RandomPool::next()
{
    // The cell is chosen by the C runtime generator, so the sequence depends on its seed.
    return subtractiveRandom(seeds_[crt::rand() % kSeedCount]);
}

double RandomPool::uniform(float a, float b)
{
    // For a = 2, b = 4 and next() = 0.25, the result is 2.5.
    return a + next() * (static_cast<double>(b) - a);
}
