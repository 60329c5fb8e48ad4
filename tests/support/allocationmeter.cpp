#include "tests/support/allocationmeter.h"

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// What one live meter started from and the most held since.
struct Reading {
    uint64_t askedAtStart;
    int64_t heldAtStart;
    int64_t mostHeld;
};

// Trivial thread-locals: the counting operator new may run before any static
// object of the program is made.
thread_local int liveMeters = 0;
thread_local uint64_t askedBytes = 0;
thread_local int64_t heldBytes = 0;
thread_local Reading readings[AllocationMeter::kMaxNestedMeters];

using Allocate = void* (*)(std::size_t);
using Release = void (*)(void*);

// The process's operator new and delete, looked up at first use.
Allocate processNew()
{
    static const Allocate next = reinterpret_cast<Allocate>(dlsym(RTLD_NEXT, "_Znwm"));
    return next;
}

Release processDelete()
{
    static const Release next = reinterpret_cast<Release>(dlsym(RTLD_NEXT, "_ZdlPv"));
    return next;
}

void noteHeld(int64_t change)
{
    heldBytes += change;
    for (int i = 0; i < liveMeters; ++i)
        readings[i].mostHeld = std::max(readings[i].mostHeld, heldBytes);
}

} // namespace

AllocationMeter::AllocationMeter() : depth_(liveMeters)
{
    if (depth_ >= kMaxNestedMeters)
        std::abort();
    readings[depth_] = {askedBytes, heldBytes, heldBytes};
    ++liveMeters;
}

AllocationMeter::~AllocationMeter()
{
    --liveMeters;
}

uint64_t AllocationMeter::bytes() const
{
    return askedBytes - readings[depth_].askedAtStart;
}

uint64_t AllocationMeter::peakBytes() const
{
    return static_cast<uint64_t>(readings[depth_].mostHeld - readings[depth_].heldAtStart);
}

// The array, nothrow and sized forms of the library come here too, except
// where a sanitizer's runtime serves them itself.
void* operator new(std::size_t size)
{
    void* block = processNew()(size);
    if (liveMeters > 0) {
        askedBytes += size;
        noteHeld(static_cast<int64_t>(malloc_usable_size(block)));
    }
    return block;
}

void operator delete(void* block) noexcept
{
    if (block && liveMeters > 0)
        noteHeld(-static_cast<int64_t>(malloc_usable_size(block)));
    processDelete()(block);
}

// The containers free with the size: the sanitizers' runtimes would take that
// form themselves, past the count.
void operator delete(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}
