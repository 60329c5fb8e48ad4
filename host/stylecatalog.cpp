/*
 * Finds the style classes in the registry and turns them into a list or a single match.
 * registeredClasses enumerates the keys under CLSID, and styleClasses keeps those whose key lists
 * the style category. From there, registeredStyles creates each style and asks for its details,
 * while findStyle matches a name against the program identifiers and falls back to the reported
 * style id for an all-digit name. Read errors other than a missing key or the end of an
 * enumeration throw through checkRegistryRead, so an unreadable registry is never taken for an
 * empty one.
 */
#include "host/stylecatalog.h"

#include "host/hresults.h"
#include "hostapi/styleinterfaces.h"
#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/registrystore.h"
#include "platform/widestring.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace {

// Reports only whether the key opens for reading; any failure, not just a missing key, counts as
// absent.
bool keyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A registry without classes has no styles; one that cannot be read must not
// look like that.
void checkRegistryRead(LONG status)
{
    // "Not found" and "no more items" are the normal outcomes for an absent key or a finished
    // enumeration. Any other status throws, naming the hive file and the decoded result.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && status != ERROR_NO_MORE_ITEMS)
        throw StyleLookupError("the registry cannot be read: " + hiveFilePath(Hive::ClassesRoot) + ": " +
                               describeHresult(HRESULT_FROM_WIN32(status)));
}

// The class identifiers under CLSID, in the registry's order.
std::vector<CLSID> registeredClasses()
{
    std::vector<CLSID> classes;
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key);
    checkRegistryRead(status);
    // A missing CLSID key passed the check above and yields an empty list.
    if (status != ERROR_SUCCESS)
        return classes;
    char name[REGISTRY_MAX_KEY_NAME + 1];
    DWORD length = sizeof name;
    // The length is reset each round because RegEnumKeyExA overwrites it with the length of the
    // name it returned. The loop ends at the first status other than success, and that status is
    // checked after the key is closed.
    for (DWORD i = 0;
         (status = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS;
         ++i, length = sizeof name) {
        CLSID clsid;
        // Key names that do not parse as GUIDs are skipped.
        if (guidFromText(name, clsid))
            classes.push_back(clsid);
    }
    RegCloseKey(key);
    checkRegistryRead(status);
    return classes;
}

// The class identifiers whose keys list the style category.
std::vector<CLSID> styleClasses()
{
    std::vector<CLSID> classes = registeredClasses();
    const std::string category = "\\Implemented Categories\\" + guidToText(CATID_VelvraStyles);
    // Opens each class's category subkey separately, so the filter costs one registry open per
    // class; the registry order is kept.
    classes.erase(
        std::remove_if(classes.begin(), classes.end(),
                       [&category](REFCLSID clsid) { return !keyExists("CLSID\\" + guidToText(clsid) + category); }),
        classes.end());
    return classes;
}

// A text value of the class's key: its "VersionIndependentProgID"
// ("S52608_Fennick.Fennick": the module and the style class) or its
// "InprocServer32" (the module's file); empty when there is none.
std::string classText(REFCLSID clsid, const char* name)
{
    const std::string path = "CLSID\\" + guidToText(clsid) + "\\" + name;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    char text[PATH_MAX];
    DWORD size = sizeof text;
    DWORD type = REG_NONE;
    // A value that fills the whole buffer may have no terminator, so its length is bounded by
    // strnlen over the returned size. Any type other than REG_SZ reads as empty.
    const LONG status = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return std::string();
    return std::string(text, strnlen(text, size));
}

std::string programId(REFCLSID clsid)
{
    return classText(clsid, "VersionIndependentProgID");
}

bool sameName(const std::string& a, const std::string& b)
{
    // Bytes are cast to unsigned char before std::tolower, so bytes above 0x7F are valid
    // arguments.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool namesStyle(const std::string& programId, const std::string& name)
{
    // Splits at the first dot, so "S52608_Fennick.Fennick" matches "fennick" by its class part or
    // "s52608_fennick" by its module part. An identifier without a dot matches nothing.
    const size_t dot = programId.find('.');
    return dot != std::string::npos &&
           (sameName(programId.substr(0, dot), name) || sameName(programId.substr(dot + 1), name));
}

bool isStyleId(const std::string& name)
{
    // At most nine digits, so std::stoul cannot overflow, and the largest value, 999999999, fits
    // in a UINT.
    return !name.empty() && name.size() <= 9 &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

RegisteredStyle askStyle(REFCLSID clsid, ULONG locale)
{
    RegisteredStyle style;
    style.clsid = clsid;
    CComPtr<IKXStyle> object;
    // Each later step runs only while the previous one succeeded, so `result` holds the first
    // failure and the text fields stay empty after it.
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

FoundStyle foundStyle(REFCLSID clsid)
{
    FoundStyle found;
    found.clsid = clsid;
    const std::string id = programId(clsid);
    const size_t dot = id.find('.');
    // Without a dot, the whole identifier becomes the module and the class is empty; an empty
    // identifier leaves both empty.
    found.module = id.substr(0, dot);
    found.styleClass = dot == std::string::npos ? std::string() : id.substr(dot + 1);
    const std::string server = classText(clsid, "InprocServer32");
    if (!server.empty()) {
        const ModulePathParts module = splitModulePath(server);
        found.folder = module.folder + module.name;
    }
    return found;
}

} // namespace

std::vector<RegisteredStyle> registeredStyles(ULONG locale)
{
    std::vector<RegisteredStyle> styles;
    for (const CLSID& clsid : styleClasses())
        styles.push_back(askStyle(clsid, locale));
    // Styles that succeeded come first, ordered by style id. Failed styles compare equal to one
    // another, so stable_sort keeps them in registry order.
    std::stable_sort(styles.begin(), styles.end(), [](const RegisteredStyle& a, const RegisteredStyle& b) {
        if (SUCCEEDED(a.result) != SUCCEEDED(b.result))
            return SUCCEEDED(a.result);
        return SUCCEEDED(a.result) && a.styleId < b.styleId;
    });
    return styles;
}

FoundStyle findStyle(const std::string& name)
{
    const std::vector<CLSID> classes = styleClasses();
    std::vector<CLSID> named;
    std::string known;
    for (const CLSID& clsid : classes) {
        const std::string id = programId(clsid);
        // Collects every style class for the error message, shown by program identifier or, when
        // that is empty, by GUID.
        known += (known.empty() ? "" : ", ") + (id.empty() ? guidToText(clsid) : id);
        if (namesStyle(id, name))
            named.push_back(clsid);
    }
    // The id fallback runs only when no program identifier matched. It creates the styles in
    // registry order with locale 0x409 and stops at the first one that reports the wanted id.
    if (named.empty() && isStyleId(name)) {
        const UINT wanted = static_cast<UINT>(std::stoul(name));
        for (const CLSID& clsid : classes)
            if (RegisteredStyle style = askStyle(clsid, 0x409); SUCCEEDED(style.result) && style.styleId == wanted)
                return foundStyle(clsid);
    }
    // Exactly one name match wins. None or several fall through to the errors, and an empty
    // registry is flagged separately.
    if (named.size() == 1)
        return foundStyle(named.front());
    if (classes.empty())
        throw StyleLookupError(noStylesRegistered(), true);
    throw StyleLookupError((named.empty() ? "no registered style is named " : "more than one style is named ") + name +
                           " in the registry " + registryFolder() + " (registered: " + known + ")");
}

std::vector<std::string> registeredModules()
{
    std::vector<std::string> modules;
    for (const CLSID& clsid : registeredClasses())
        if (std::string server = classText(clsid, "InprocServer32"); !server.empty() && server[0] == '/')
            modules.push_back(std::move(server));
    return modules;
}

std::string noStylesRegistered()
{
    return "no styles are registered in the registry " + registryFolder();
}
