// The process's peak resident memory so far, as a benchmark's counter: run one
// benchmark and size at a time to read that size's own peak.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

inline void reportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The same, with the benchmark's argument as the size its complexity is
// fitted to.
inline void reportPeakMemoryOfSize(benchmark::State& state)
{
    reportPeakMemory(state);
    state.SetComplexityN(state.range(0));
}
