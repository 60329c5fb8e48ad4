// Counts the bytes the calling thread asks operator new for while a meter
// lives, and the most it holds at once, so that a test can hold a reader's
// memory to what it has read. A test program that uses it links
// allocationmeter.cpp, whose operator new and delete count and hand each call
// on to the process's own: the sanitizers still pair every allocation with its
// release. Meters may nest, up to kMaxNestedMeters; each counts from its own
// start.
#pragma once

#include <cstdint>

class AllocationMeter {
public:
    static constexpr int kMaxNestedMeters = 8;

    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    // Asked for since the meter started, freed since or not.
    uint64_t bytes() const;
    // The most held at once since the meter started, above what was held at
    // its start: what the thread asks for less what it frees, as the allocator
    // sizes the blocks (memory asked for before the start and freed since
    // counts against what is asked since).
    uint64_t peakBytes() const;

private:
    int depth_;
};
