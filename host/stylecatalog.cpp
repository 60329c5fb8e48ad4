#include "host/stylecatalog.h"

#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/registry.h"
#include "platform/widestring.h"
#include "style/pluginshell.h"
#include "style/styleinterfaces.h"

#include <algorithm>

namespace {

bool keyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The class identifiers under CLSID whose keys list the style category.
std::vector<CLSID> styleClasses()
{
    std::vector<CLSID> classes;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return classes;
    const std::string category = "\\Implemented Categories\\" + guidToText(CATID_VelvraStyles);
    char name[REGISTRY_MAX_KEY_NAME + 1];
    DWORD length = sizeof name;
    for (DWORD i = 0; RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = sizeof name) {
        CLSID clsid;
        if (guidFromText(name, clsid) && keyExists(std::string("CLSID\\") + name + category))
            classes.push_back(clsid);
    }
    RegCloseKey(key);
    return classes;
}

RegisteredStyle askStyle(REFCLSID clsid, ULONG locale)
{
    RegisteredStyle style;
    style.clsid = clsid;
    CComPtr<IKXStyle> object;
    style.result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKXStyle,
                                    reinterpret_cast<void**>(&object));
    if (SUCCEEDED(style.result))
        style.result = object->SetLocale(locale);
    CComBSTR module;
    CComBSTR name;
    CComBSTR description;
    if (SUCCEEDED(style.result))
        style.result = object->GetStyleDetails(&style.styleId, &module, &name, &description, nullptr, nullptr);
    if (SUCCEEDED(style.result)) {
        style.module = wideToUtf8(module.str());
        style.name = wideToUtf8(name.str());
        style.description = wideToUtf8(description.str());
    }
    return style;
}

} // namespace

std::vector<RegisteredStyle> registeredStyles(ULONG locale)
{
    std::vector<RegisteredStyle> styles;
    for (const CLSID& clsid : styleClasses())
        styles.push_back(askStyle(clsid, locale));
    std::stable_sort(styles.begin(), styles.end(), [](const RegisteredStyle& a, const RegisteredStyle& b) {
        if (SUCCEEDED(a.result) != SUCCEEDED(b.result))
            return SUCCEEDED(a.result);
        return SUCCEEDED(a.result) && a.styleId < b.styleId;
    });
    return styles;
}
