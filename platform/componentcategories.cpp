/*
 * Implements the category registrar as registry writes under HKEY_CLASSES_ROOT. Every ICatRegister
 * call walks its array with forEach, turns each entry into a key path, and creates or deletes that
 * key, stopping at the first failure. Registering a category stores one string value per language
 * under its key, while a class's implemented or required categories are bare keys below the class.
 * Unregistering deletes whole subtrees and treats an absent key as already done.
 * registerClassCategory drives the same interface from outside, obtaining it through
 * CoCreateInstance.
 */
#include "platform/componentcategories.h"

#include "platform/combase.h"
#include "platform/comobject.h"
#include "platform/comptr.h"
#include "platform/registry.h"
#include "platform/widestring.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string categoryPath(REFGUID catid)
{
    return "Component Categories\\" + guidToText(catid);
}

std::string classCategoryPath(REFCLSID clsid, const char* list, REFGUID catid)
{
    return "CLSID\\" + guidToText(clsid) + "\\" + list + "\\" + guidToText(catid);
}

// The description up to its NUL or the end of its fixed-size field.
std::string descriptionOf(const CATEGORYINFO& info)
{
    // The scan also stops at the field's end, so a description that fills all 128 characters with
    // no NUL is still read without running past the array.
    size_t length = 0;
    while (length < std::size(info.szDescription) && info.szDescription[length])
        ++length;
    return wideToUtf8(std::u16string(info.szDescription, length));
}

// Creates the key, and sets one string value when a name is given.
HRESULT writeKey(const std::string& path, const char* valueName = nullptr, const std::string& text = "")
{
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // Without a value name, only the key's existence is recorded, as class category keys need.
    if (status == ERROR_SUCCESS && valueName)
        status = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1));
    // key stays null when creation failed, so only a key that was opened is closed.
    if (key)
        RegCloseKey(key);
    // HRESULT_FROM_WIN32 maps ERROR_SUCCESS to S_OK, so success needs no separate branch.
    return HRESULT_FROM_WIN32(status);
}

HRESULT removeKey(const std::string& path)
{
    LONG status = RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str());
    // A missing key counts as removed, so unregistering twice, or unregistering something never
    // registered, succeeds.
    return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

template <class Item, class Action>
HRESULT forEach(ULONG count, Item items[], Action action)
{
    // A null array is an error only when there are entries to read; a count of 0 with a null array
    // succeeds without touching it.
    if (count > 0 && !items)
        return E_POINTER;
    // Stops at the first failing entry and returns its result; entries handled before it stay
    // written and are not rolled back.
    for (ULONG i = 0; i < count; ++i)
        if (HRESULT hr = action(items[i]); FAILED(hr))
            return hr;
    return S_OK;
}

// Categories are keys under "Component Categories" with one description per
// language, named by the language identifier in hexadecimal ("409"); a class's
// categories are keys under its "Implemented Categories" or "Required
// Categories" key.
class ComponentCategoriesManager final : public ComObject<ComponentCategoriesManager, ICatRegister> {
public:
    HRESULT RegisterCategories(ULONG count, CATEGORYINFO categories[]) override
    {
        return forEach(count, categories, [](const CATEGORYINFO& info) {
            char language[16];
            // The value name is the identifier in lower-case hexadecimal without leading zeros, so
            // lcid 1033 gives "409"; 16 characters hold the 8 digits of any 32-bit value.
            std::snprintf(language, sizeof language, "%x", info.lcid);
            // Registering a category again in the same language overwrites that description, and
            // the other languages' values stay.
            return writeKey(categoryPath(info.catid), language, descriptionOf(info));
        });
    }
    HRESULT UnRegisterCategories(ULONG count, CATID catids[]) override
    {
        // Deletes the category's whole key, with every language's description under it.
        return forEach(count, catids, [](REFGUID catid) { return removeKey(categoryPath(catid)); });
    }
    HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID catids[]) override
    {
        return registerClassCategories(clsid, "Implemented Categories", count, catids);
    }
    HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID catids[]) override
    {
        return unregisterClassCategories(clsid, "Implemented Categories", count, catids);
    }
    HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID catids[]) override
    {
        return registerClassCategories(clsid, "Required Categories", count, catids);
    }
    HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID catids[]) override
    {
        return unregisterClassCategories(clsid, "Required Categories", count, catids);
    }

private:
    // list is the subkey name below the class, so implemented and required categories share this
    // code and differ only in that name.
    static HRESULT registerClassCategories(REFCLSID clsid, const char* list, ULONG count, CATID catids[])
    {
        return forEach(count, catids, [&](REFGUID catid) { return writeKey(classCategoryPath(clsid, list, catid)); });
    }
    static HRESULT unregisterClassCategories(REFCLSID clsid, const char* list, ULONG count, CATID catids[])
    {
        return forEach(count, catids, [&](REFGUID catid) { return removeKey(classCategoryPath(clsid, list, catid)); });
    }
};

} // namespace

HRESULT createComponentCategoriesManager(IUnknown* outer, REFIID riid, void** object)
{
    return createComObject<ComponentCategoriesManager>(outer, riid, object);
}

HRESULT registerClassCategory(REFCLSID clsid, REFGUID catid, const std::u16string& description)
{
    CComPtr<ICatRegister> categories;
    // The manager is obtained by class identifier, not constructed here, so whichever creator the
    // class table maps to CLSID_StdComponentCategoriesMgr serves the request.
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr,
                                  CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_ICatRegister,
                                  reinterpret_cast<void**>(&categories));
    if (FAILED(hr))
        return hr;
    // Value-initialising the array zero-fills it, so the copied text is always NUL-terminated.
    CATEGORYINFO info{catid, 1033, {}};
    // At most 127 characters are copied so the last slot stays the terminator; a 200-character
    // description keeps its first 127.
    const size_t length = std::min(description.size(), std::size(info.szDescription) - 1);
    std::copy_n(description.begin(), length, info.szDescription);
    hr = categories->RegisterCategories(1, &info);
    if (FAILED(hr))
        return hr;
    // A local copy is needed because the interface takes a non-const CATID array and catid is a
    // const reference.
    CATID implemented = catid;
    return categories->RegisterClassImplCategories(clsid, 1, &implemented);
}
