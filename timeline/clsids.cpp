/*
 * Converts CLSIDs to and from text and probes a class by creating it for IDispatch. A class counts
 * as creatable when that creation succeeds. A property exists when the dispatch object resolves
 * its name to a DISPID.
 */
#include "timeline/clsids.h"

#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/widestring.h"

namespace {

// Every server kind, as the probes have always asked.
constexpr DWORD kProbeContext = 23;

CComPtr<IDispatch> createForDispatch(REFCLSID clsid)
{
    CComPtr<IDispatch> dispatch;
    // Any failure yields null, so a class that exists but lacks IDispatch counts as not creatable.
    if (FAILED(CoCreateInstance(clsid, nullptr, kProbeContext, IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return nullptr;
    return dispatch;
}

} // namespace

CLSID textToClsid(const std::string& text)
{
    CLSID clsid = GUID_NULL;
    std::u16string wide = widenBytes(text);
    // Unparseable text and the text of GUID_NULL give the same result.
    if (FAILED(CLSIDFromString(wide.c_str(), &clsid)))
        return GUID_NULL;
    return clsid;
}

std::string clsidToText(REFCLSID clsid)
{
    return guidToText(clsid);
}

bool isClsidCreatable(REFCLSID clsid)
{
    return createForDispatch(clsid) != nullptr;
}

bool clsidHasProperty(REFCLSID clsid, CComBSTR propertyName)
{
    if (!isClsidCreatable(clsid))
        return false;
    // The class is created a second time here, separately from the check above.
    CComPtr<IDispatch> dispatch = createForDispatch(clsid);
    if (!dispatch)
        return false;
    LPOLESTR names[1] = {propertyName.m_str};
    DISPID id = 0;
    // One name is looked up, so only one DISPID is written.
    return SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id));
}
