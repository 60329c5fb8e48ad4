#include "platform/builtinclasses.h"

#include "platform/propertysetter.h"
#include "platform/timelinemodel.h"

#include <utility>
#include <vector>

namespace {

// Every component the platform provides by class identifier.
const std::vector<std::pair<CLSID, ClassCreator>>& builtinClasses()
{
    static const std::vector<std::pair<CLSID, ClassCreator>> classes = {
        {CLSID_AMTimeline, createTimeline},
        {CLSID_PropertySetter, createPropertySetter},
    };
    return classes;
}

} // namespace

ClassCreator findBuiltinClass(REFCLSID clsid)
{
    for (const auto& entry : builtinClasses())
        if (entry.first == clsid)
            return entry.second;
    return {};
}

HRESULT createFromInprocServer(REFCLSID, IUnknown*, REFIID, void**)
{
    return REGDB_E_CLASSNOTREG;
}
