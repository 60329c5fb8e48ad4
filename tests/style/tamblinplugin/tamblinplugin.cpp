// A keep-all style with its own names, served by a plug-in of its own.
#include "tests/style/tamblinplugin/tamblin.h"

#include "platform/comobject.h"
#include "platform/module.h"
#include "platform/serverexports.h"
#include "platform/servermodule.h"
#include "style/fullreelstylesbase.h"

// The plug-in's allocation functions (allocationfaults.cpp).
void armAllocationFailure(long nth);
bool allocationFailed();

namespace {

const LocalizedRow kNames[] = {{0x409, "Tamblin"}, {0x407, "Tamblin am Meer"}, {0, nullptr}};
const LocalizedRow kDescriptions[] = {{0x409, "Every shot, in order"}, {0, nullptr}};

class Tamblin : public FullreelStylesBase, public IAllocationFaults {
public:
    using ComInterfaces = InterfaceList<IKXStyle, IKXMakeStat, IAllocationFaults>;

    Tamblin()
    {
        localizedNames.setRows(kNames);
        localizedDescriptions.setRows(kDescriptions);
    }

    void failAllocation(LONG nth) override { armAllocationFailure(nth); }
    BOOL allocationFailed() override { return ::allocationFailed() ? TRUE : FALSE; }
};

constexpr GUID kTypeLibrary{0x3C5B9E41, 0x52A1, 0x4E7D, {0x9B, 0x10, 0x52, 0x60, 0x1A, 0x7B, 0x11, 0x02}};

} // namespace

// The tests load the plug-in by its path; its class is never registered.
const ServerModule& pluginServer()
{
    static const ServerModule server(currentModule(),
                                     {{CLSID_TamblinTestStyle, createComObject<CComObject<Tamblin>>, ""}},
                                     {kTypeLibrary, 1, 0, 0x409, "S52601_Tamblin 1.0 Type Library"});
    return server;
}
