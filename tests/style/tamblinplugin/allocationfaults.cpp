// The plug-in's own allocation functions: every allocation of its code goes
// through them, and they hand it to the process's allocator unless a test has
// asked for it to fail. They bind inside the plug-in, as all its symbols do,
// so the test program and the host keep allocating as usual.
#include "tests/style/tamblinplugin/tamblin.h"

#include <dlfcn.h>

#include <new>

namespace {

// Counted down by the allocations of the thread that armed it; 0 when not
// armed.
thread_local long countdown = 0;
thread_local bool fired = false;

using Allocate = void* (*)(std::size_t);
using Release = void (*)(void*) noexcept;

// The process's operators, which the memory checkers watch: what the
// plug-in allocates and frees pairs with what the rest of the process does.
// Looked up at first use, as the module's static objects may allocate before
// any other of its static objects is made.
template <class Function>
Function processFunction(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

Allocate processNew()
{
    static const Allocate next = processFunction<Allocate>("_Znwm");
    return next;
}

Allocate processNewArray()
{
    static const Allocate next = processFunction<Allocate>("_Znam");
    return next;
}

Release processDelete()
{
    static const Release next = processFunction<Release>("_ZdlPv");
    return next;
}

Release processDeleteArray()
{
    static const Release next = processFunction<Release>("_ZdaPv");
    return next;
}

void* allocate(Allocate (*next)(), std::size_t size)
{
    if (countdown > 0 && --countdown == 0) {
        fired = true;
        throw std::bad_alloc();
    }
    return next()(size);
}

} // namespace

void armAllocationFailure(long nth)
{
    fired = false;
    countdown = nth;
}

bool allocationFailed()
{
    return fired;
}

void* operator new(std::size_t size)
{
    return allocate(processNew, size);
}

void* operator new[](std::size_t size)
{
    return allocate(processNewArray, size);
}

void operator delete(void* block) noexcept
{
    processDelete()(block);
}

void operator delete[](void* block) noexcept
{
    processDeleteArray()(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    processDelete()(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    processDeleteArray()(block);
}
