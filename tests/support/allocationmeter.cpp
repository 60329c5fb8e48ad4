#include "tests/support/allocationmeter.h"

#include <dlfcn.h>

#include <new>

namespace {

// Trivial thread-locals: the counting operator new may run before any static
// object of the program is made.
thread_local int liveMeters = 0;
thread_local uint64_t meteredBytes = 0;

using Allocate = void* (*)(std::size_t);

// The process's operator new, looked up at first use.
Allocate processNew()
{
    static const Allocate next = reinterpret_cast<Allocate>(dlsym(RTLD_NEXT, "_Znwm"));
    return next;
}

} // namespace

AllocationMeter::AllocationMeter() : start_(meteredBytes)
{
    ++liveMeters;
}

AllocationMeter::~AllocationMeter()
{
    --liveMeters;
}

uint64_t AllocationMeter::bytes() const
{
    return meteredBytes - start_;
}

// The array, nothrow and sized forms of the library come here too.
void* operator new(std::size_t size)
{
    if (liveMeters > 0)
        meteredBytes += size;
    return processNew()(size);
}
