// The C runtime's random generator as the original platform has it. Productions
// must repeat bit for bit for a host seed on every machine, so the engine never
// calls the C library's own rand. One state per loaded module.
#pragma once

namespace crt {

constexpr int RAND_MAX_VALUE = 32767;

void srand(unsigned int seed);
// state = state * 214013 + 2531011; returns (state >> 16) & 0x7FFF.
int rand();

} // namespace crt
