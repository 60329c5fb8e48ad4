// The style class of the test plug-in S52601_Tamblin.
#pragma once

#include "platform/guid.h"
#include "platform/unknown.h"

inline constexpr CLSID CLSID_TamblinTestStyle{0x3C5B9E40, 0x52A1, 0x4E7D, {0x9B, 0x10, 0x52, 0x60, 0x1A, 0x7B, 0x11, 0x01}};

// Lets a test make the plug-in's own allocations fail: the plug-in carries its
// own operator new, which the rest of the process never calls.
struct IAllocationFaults : IUnknown {
    // The nth allocation from now that the calling thread makes in the plug-in
    // throws std::bad_alloc; 0 stops counting.
    virtual void failAllocation(LONG nth) = 0;
    // Whether that allocation came since failAllocation.
    virtual BOOL allocationFailed() = 0;
};
KX_DEFINE_IID(IAllocationFaults, 0x3C5B9E42, 0x52A1, 0x4E7D, 0x9B, 0x10, 0x52, 0x60, 0x1A, 0x7B, 0x11, 0x03);
