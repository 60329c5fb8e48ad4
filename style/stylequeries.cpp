// What the host asks the style about itself: names, paths, languages,
// capabilities.
#include "style/stylebase.h"

#include "platform/comboundary.h"
#include "utils/stringutil.h"

#include <cstdlib>

namespace {

// The style id stands in characters 2 to 6 of the internal name: S52606_... is
// 52606.
UINT styleIdOf(const std::string& internalName)
{
    // Takes up to five characters after the first: "S52606_Orrisdale" gives "52606", that is
    // 52606. atoi stops at a non-digit and gives 0 for none. A name of one character or none also
    // gives 0.
    const std::string digits = internalName.size() > 1 ? internalName.substr(1, 5) : std::string();
    return static_cast<UINT>(std::atoi(digits.c_str()));
}

// A copy of the text, or E_OUTOFMEMORY.
HRESULT copyInto(const CComBSTR& text, BSTR* out)
{
    *out = text.Copy();
    // A null copy of a non-null string means allocation failed. An empty source (null m_str)
    // copies to null and still succeeds.
    return *out || !text.m_str ? S_OK : E_OUTOFMEMORY;
}

} // namespace

HRESULT StyleBase::SetLocale(ULONG locale)
{
    setCurrentLanguage(locale);
    return S_OK;
}

HRESULT StyleBase::GetLocale(ULONG* pLocale)
{
    if (!pLocale)
        return E_POINTER;
    *pLocale = currentLanguage();
    return S_OK;
}

HRESULT StyleBase::GetLocaleList(ULONG*, UINT*)
{
    return E_NOTIMPL;
}

// The icon and the sample production are in the style folder beside the
// module, named after the module.
HRESULT StyleBase::GetStyleDetails(UINT* pStyleID, BSTR* pInternalName, BSTR* pLocName, BSTR* pLocDesc, BSTR* pIconPath,
                                   BSTR* pSampleVelvraPath)
{
    return atComBoundary(
        [&] { return styleDetails(pStyleID, pInternalName, pLocName, pLocDesc, pIconPath, pSampleVelvraPath); });
}

HRESULT StyleBase::styleDetails(UINT* pStyleID, BSTR* pInternalName, BSTR* pLocName, BSTR* pLocDesc, BSTR* pIconPath,
                                BSTR* pSampleVelvraPath) const
{
    const StringUtil strings;
    const std::string name = strings.toNarrow(internalName.str());
    // The internal name goes back to narrow text for the id and the paths. Folder F/ and name N
    // give F/N/N.bmp and F/N/N.wmv.
    const std::string pathStem = modulePath().folder + name + "/" + name;
    if (pStyleID)
        *pStyleID = styleIdOf(name);
    if (pInternalName)
        *pInternalName = internalName.Copy();
    localizedNames.getBstr(pLocName);
    localizedDescriptions.getBstr(pLocDesc);
    if (pIconPath)
        *pIconPath = CComBSTR(strings.toWide(pathStem + ".bmp")).Detach();
    if (pSampleVelvraPath)
        *pSampleVelvraPath = CComBSTR(strings.toWide(pathStem + ".wmv")).Detach();
    return S_OK;
}

HRESULT StyleBase::GetDefaultText(BSTR* pTitleIntName, BSTR* pCreditsIntName)
{
    HRESULT result = S_OK;
    // Both names are attempted even when the first copy fails. A failure of either makes the whole
    // result E_OUTOFMEMORY.
    if (pTitleIntName && FAILED(copyInto(titleTextName, pTitleIntName)))
        result = E_OUTOFMEMORY;
    if (pCreditsIntName && FAILED(copyInto(creditsTextName, pCreditsIntName)))
        result = E_OUTOFMEMORY;
    return result;
}

HRESULT StyleBase::GetCapabilities(ULONG* pCapabilities)
{
    if (!pCapabilities)
        return E_POINTER;
    *pCapabilities = capabilities;
    return S_OK;
}

HRESULT StyleBase::GetCapabilityParam(_KX_STYLE_CAPABILITY, double*, double*)
{
    // Gives S_FALSE for every capability and leaves both out values untouched.
    return S_FALSE;
}

HRESULT StyleBase::GetDataDllVersion(LONG* pVersion)
{
    if (!pVersion)
        return E_POINTER;
    *pVersion = dataDllVersion;
    return S_OK;
}
