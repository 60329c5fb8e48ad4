// A server's registration: its categories first, then each class's script
// with the class's own replacements.
#include "platform/combase.h"
#include "platform/componentcategories.h"
#include "platform/module.h"
#include "platform/servermodule.h"
#include "tests/support/scopedregistry.h"

#include <gtest/gtest.h>

namespace {

// Fixed identifiers for two classes, a type library and a category; their text forms appear in the
// registry keys expected below.
constexpr CLSID kFirst{0x7B1C2D01, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x77, 0x01}};
constexpr CLSID kSecond{0x7B1C2D02, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x77, 0x02}};
constexpr GUID kLibrary{0x7B1C2D03, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x77, 0x03}};
constexpr CATID kCategory{0x7B1C2D04, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x77, 0x04}};

// Both classes share one script. %NAME% differs through each class's own replacement map, and
// %MODULE% becomes the executable path, as the dump shows.
const char kScript[] = "HKCR { ForceRemove %NAME% = s '%MODULE%' }";

class ServerRegistrationTest : public ::testing::Test {
protected:
    // A null module handle, two classes with their replacements, a type library, and one category
    // entry binding kFirst to kCategory with a display name.
    ServerRegistrationTest()
        : module_(nullptr,
                  {{kFirst, ClassCreator(), kScript, {{"NAME", "First"}}},
                   {kSecond, ClassCreator(), kScript, {{"NAME", "Second"}}}},
                  {kLibrary, 1, 0, 0x409, "help"}, {{kFirst, kCategory, u"Things"}})
    {
    }

    // Declared before module_, so the registry folder is set up first and destroyed last.
    ScopedRegistryFolder folder_;
    const ServerModule module_;
    const std::string executable_ = moduleFileName(nullptr);
    const std::string category_ = "Component Categories\\{7B1C2D04-1111-4222-8333-444455557704}";
};

TEST_F(ServerRegistrationTest, RegistersTheCategoriesThenEachClassWithItsOwnReplacements)
{
    ASSERT_EQ(S_OK, module_.registerServer(false));
    // The category key holds its name under value 409, kFirst lists the category under Implemented
    // Categories, and each class's default value holds the executable path.
    EXPECT_EQ("CLSID\n"
              "CLSID\\{7B1C2D01-1111-4222-8333-444455557701}\n"
              "CLSID\\{7B1C2D01-1111-4222-8333-444455557701}\\Implemented Categories\n"
              "CLSID\\{7B1C2D01-1111-4222-8333-444455557701}\\Implemented Categories\\"
              "{7B1C2D04-1111-4222-8333-444455557704}\n"
              "Component Categories\n" +
                  category_ + "\n" + category_ + " [409] 1:Things\\x00\n" +
                  "First\n"
                  "First [] 1:" +
                  executable_ + "\\x00\n" +
                  "Second\n"
                  "Second [] 1:" +
                  executable_ + "\\x00\n",
              dumpHive(Hive::ClassesRoot));

    // Unregistering removes both class keys but leaves the category description in place.
    ASSERT_EQ(S_OK, module_.unregisterServer(false));
    EXPECT_FALSE(registryKeyExists(HKEY_CLASSES_ROOT, "First"));
    EXPECT_FALSE(registryKeyExists(HKEY_CLASSES_ROOT, "Second"));
    EXPECT_EQ("Things", readRegistryString(HKEY_CLASSES_ROOT, category_.c_str(), "409"));
}

TEST_F(ServerRegistrationTest, ACategoryThatCannotBeRegisteredDoesNotStopTheServer)
{
    // While noManager lives, creating the category manager fails, so no category can be
    // registered.
    ScopedClassRegistration noManager(CLSID_StdComponentCategoriesMgr,
                                      [](IUnknown*, REFIID, void**) { return E_OUTOFMEMORY; });
    // registerServer still succeeds and the class key is written. With true the type library is
    // registered as well, as the TypeLib key shows; the dump after the false call above holds no
    // TypeLib key.
    ASSERT_EQ(S_OK, module_.registerServer(true));
    EXPECT_FALSE(registryKeyExists(HKEY_CLASSES_ROOT, category_.c_str()));
    EXPECT_EQ(executable_, readRegistryString(HKEY_CLASSES_ROOT, "First"));
    EXPECT_EQ("help", readRegistryString(HKEY_CLASSES_ROOT, "TypeLib\\{7B1C2D03-1111-4222-8333-444455557703}\\1.0"));
}

} // namespace
