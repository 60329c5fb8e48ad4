/*
 * Tests the standard component categories manager, obtained through CoCreateInstance, and the
 * registerClassCategory helper. Each test dumps or reads the classes-root hive after its calls.
 * Category descriptions land under Component Categories, keyed by category id, with one value per
 * language named in hex. A class's implemented and required categories land as keys under its
 * CLSID entry. The fixture creates a fresh manager for each test beside a ScopedRegistryFolder.
 */
#include "platform/combase.h"
#include "platform/componentcategories.h"
#include "platform/comptr.h"
#include "tests/support/scopedregistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr CATID kStyles{0x390F9E99, 0x171D, 0x4A3B, {0xA1, 0x85, 0xA0, 0xE4, 0x95, 0xBA, 0x86, 0xD0}};
constexpr CATID kText{0xFD8ABB6D, 0xB549, 0x4A66, {0x94, 0xA9, 0x3C, 0x36, 0x0C, 0xD7, 0x04, 0x90}};
constexpr CLSID kClass{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

class CategoriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr,
                                         CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_ICatRegister,
                                         reinterpret_cast<void**>(&categories_)));
    }

    // Declared before categories_; members are destroyed in reverse order, so the manager is
    // released before the folder.
    ScopedRegistryFolder folder_;
    CComPtr<ICatRegister> categories_;
};

TEST_F(CategoriesTest, RegistersDescriptionsPerLanguage)
{
    // 1033 is 0x409, so the two descriptions are stored as values 409 and 407 under the one
    // category key.
    CATEGORYINFO infos[2] = {{kStyles, 1033, u"Velvra Styles"}, {kStyles, 0x407, u"Velvra-Stile"}};
    ASSERT_EQ(S_OK, categories_->RegisterCategories(2, infos));
    EXPECT_EQ("Component Categories\n"
              "Component Categories\\{390F9E99-171D-4A3B-A185-A0E495BA86D0}\n"
              "Component Categories\\{390F9E99-171D-4A3B-A185-A0E495BA86D0} [407] 1:Velvra-Stile\\x00\n"
              "Component Categories\\{390F9E99-171D-4A3B-A185-A0E495BA86D0} [409] 1:Velvra Styles\\x00\n",
              dumpHive(Hive::ClassesRoot));

    CATID catid = kStyles;
    // Unregistering removes the category key but keeps the Component Categories parent.
    ASSERT_EQ(S_OK, categories_->UnRegisterCategories(1, &catid));
    EXPECT_EQ("Component Categories\n", dumpHive(Hive::ClassesRoot));
    EXPECT_EQ(E_POINTER, categories_->RegisterCategories(1, nullptr));
}

TEST_F(CategoriesTest, DescriptionFillingItsWholeFieldIsReadToTheFieldsEnd)
{
    // szDescription is filled to its last unit, leaving no terminator.
    CATEGORYINFO info{kText, 0x409, {}};
    std::fill(std::begin(info.szDescription), std::end(info.szDescription), u'd');
    ASSERT_EQ(S_OK, categories_->RegisterCategories(1, &info));
    // The stored string stops at the end of the field, all 128 units, rather than reading past it.
    EXPECT_EQ(std::string(128, 'd'),
              readRegistryString(HKEY_CLASSES_ROOT, "Component Categories\\{FD8ABB6D-B549-4A66-94A9-3C360CD70490}",
                                 "409"));
}

TEST_F(CategoriesTest, RecordsTheCategoriesAClassImplementsAndRequires)
{
    CATID both[2] = {kStyles, kText};
    ASSERT_EQ(S_OK, categories_->RegisterClassImplCategories(kClass, 2, both));
    ASSERT_EQ(S_OK, categories_->RegisterClassReqCategories(kClass, 1, both + 1));
    const std::string clsid = "CLSID\\{11111111-2222-3333-4444-555555555555}";
    EXPECT_EQ("CLSID\n" + clsid + "\n" + clsid + "\\Implemented Categories\n" + clsid +
                  "\\Implemented Categories\\{390F9E99-171D-4A3B-A185-A0E495BA86D0}\n" + clsid +
                  "\\Implemented Categories\\{FD8ABB6D-B549-4A66-94A9-3C360CD70490}\n" + clsid +
                  "\\Required Categories\n" + clsid +
                  "\\Required Categories\\{FD8ABB6D-B549-4A66-94A9-3C360CD70490}\n",
              dumpHive(Hive::ClassesRoot));

    ASSERT_EQ(S_OK, categories_->UnRegisterClassImplCategories(kClass, 2, both));
    ASSERT_EQ(S_OK, categories_->UnRegisterClassReqCategories(kClass, 1, both + 1));
    // Unregistering a category the class no longer requires still succeeds.
    ASSERT_EQ(S_OK, categories_->UnRegisterClassReqCategories(kClass, 1, both + 1));
    // The Implemented Categories and Required Categories keys stay behind, empty.
    EXPECT_EQ("CLSID\n" + clsid + "\n" + clsid + "\\Implemented Categories\n" + clsid + "\\Required Categories\n",
              dumpHive(Hive::ClassesRoot));
}

TEST_F(CategoriesTest, RegisteringAClassCategoryRecordsBothAndCutsTheDescriptionToItsField)
{
    // 200 units go in, but the helper keeps only 127, one fewer than the full field stored in the
    // previous test.
    ASSERT_EQ(S_OK, registerClassCategory(kClass, kStyles, std::u16string(200, u'd')));
    EXPECT_EQ(std::string(127, 'd'),
              readRegistryString(HKEY_CLASSES_ROOT, "Component Categories\\{390F9E99-171D-4A3B-A185-A0E495BA86D0}",
                                 "409"));
    EXPECT_TRUE(registryKeyExists(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\Implemented "
                                                     "Categories\\{390F9E99-171D-4A3B-A185-A0E495BA86D0}"));
}

TEST_F(CategoriesTest, RegisteringAClassCategoryGivesTheManagersFailure)
{
    // Replaces the manager's class with a creator that always fails, so the helper cannot get a
    // manager.
    ScopedClassRegistration noManager(CLSID_StdComponentCategoriesMgr,
                                      [](IUnknown*, REFIID, void**) { return REGDB_E_CLASSNOTREG; });
    EXPECT_EQ(REGDB_E_CLASSNOTREG, registerClassCategory(kClass, kStyles, u"Velvra Styles"));
    // Nothing at all is written when the manager cannot be made.
    EXPECT_EQ("", dumpHive(Hive::ClassesRoot));
}

} // namespace
