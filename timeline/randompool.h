// Random values for the light-flash overlay and the cut-based media selector:
// fifty seeds from the C runtime generator over one module-wide subtractive
// generator, so a production repeats for a given host seed.
#pragma once

#include <cstdint>
#include <vector>

class RandomPool {
public:
    // Takes exactly fifty values from the C runtime generator.
    RandomPool();

    // One value in [0, 1); takes one value from the C runtime generator.
    double next();
    // a + next() * (b - a).
    double uniform(float a, float b);

private:
    std::vector<int32_t> seeds_;
};

// Knuth's subtractive generator (modulus 10^9), shared by every pool of the
// module. A negative seed cell, or the very first call, restarts the generator
// from that seed and marks the cell as used.
double subtractiveRandom(int32_t& seed);
