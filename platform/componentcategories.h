// Component categories: the platform's category manager, which records
// categories and the categories a class implements or requires in
// HKEY_CLASSES_ROOT. Created through CoCreateInstance.
#pragma once

#include "platform/unknown.h"

#include <string>

struct CATEGORYINFO {
    CATID catid;
    LCID lcid;
    OLECHAR szDescription[128];
};

struct ICatRegister : IUnknown {
    virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO categories[]) = 0;
    virtual HRESULT UnRegisterCategories(ULONG count, CATID catids[]) = 0;
    virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID catids[]) = 0;
    virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID catids[]) = 0;
    virtual HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID catids[]) = 0;
    virtual HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID catids[]) = 0;
};
KX_DEFINE_IID(ICatRegister, 0x0002E012, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

inline constexpr CLSID CLSID_StdComponentCategoriesMgr{
    0x0002E005, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Registers the category with its description in English (language 1033),
// cut to the 127 characters a CATEGORYINFO holds, then records that the class
// implements it, both through the category manager. The result of the first
// call that fails (the manager's creation included), else of the last.
HRESULT registerClassCategory(REFCLSID clsid, REFGUID catid, const std::u16string& description);

// The creator of the category manager, for the platform's class table.
HRESULT createComponentCategoriesManager(IUnknown* outer, REFIID riid, void** object);
