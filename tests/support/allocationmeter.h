// Counts the bytes the calling thread asks operator new for while a meter
// lives, so that a test can hold a reader's memory to what it has read. A test
// program that uses it links allocationmeter.cpp, whose operator new counts and
// hands each allocation on to the process's own: the sanitizers still pair
// every allocation with its release. Meters may nest; each counts from its own
// start.
#pragma once

#include <cstdint>

class AllocationMeter {
public:
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    // Asked for since the meter started, freed since or not.
    uint64_t bytes() const;

private:
    uint64_t start_;
};
