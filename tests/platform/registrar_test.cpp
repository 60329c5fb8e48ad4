/*
 * Registers and unregisters scripts of nested keys under hive roots with Registrar, each test in
 * its own ScopedRegistryFolder, and compares the hives as dumpHive text. The text lists each key
 * path, then one line per value as "path [name] type:bytes", the default value under an empty
 * name. The scripts check that registering twice changes nothing, that ForceRemove keys are
 * rebuilt while plain keys keep other content, that unregistering spares NoRemove keys, that
 * replacement text is never parsed, and that a malformed script changes neither hive. The type
 * library test registers two versions of one library and removes them one at a time.
 */
#include "platform/registrar.h"
#include "platform/registry.h"
#include "platform/typelibrary.h"
#include "tests/support/scopedregistry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// NoRemove, written in any letter case, and ForceRemove mark keys, val marks a named value, s and
// d give string and DWORD data, '' inside quotes is one quote and %% is one percent sign; the
// quoted 'NoRemove' is only a key name.
const char kScript[] = R"(
HKCR
{
    NoRemove Shared
    {
        val SharedValue = s 'ours'
        Plain = s 'plain default'
        {
            val Count = d 0x10
            val Largest = d 4294967295
            Leaf
        }
        ForceRemove Forced = s 'forced'
        {
            Inner = s '%MODULE%'
        }
    }
}
HKEY_LOCAL_MACHINE
{
    noremove SOFTWARE
    {
        'Velvra Test' = s 'it''s quoted'
        {
            'NoRemove' = s '100%%'
        }
    }
}
)";

// Keys are listed in name order, Forced before Plain; type 1 is a string with its NUL and type 4 a
// DWORD in little-endian bytes, so 0x10 gives \x10\x00\x00\x00 and 4294967295 gives four \xFF.
const char kRegistered[] =
    "Shared\n"
    "Shared [SharedValue] 1:ours\\x00\n"
    "Shared\\Forced\n"
    "Shared\\Forced [] 1:forced\\x00\n"
    "Shared\\Forced\\Inner\n"
    "Shared\\Forced\\Inner [] 1:/opt/styles/Test.so\\x00\n"
    "Shared\\Plain\n"
    "Shared\\Plain [] 1:plain default\\x00\n"
    "Shared\\Plain [Count] 4:\\x10\\x00\\x00\\x00\n"
    "Shared\\Plain [Largest] 4:\\xFF\\xFF\\xFF\\xFF\n"
    "Shared\\Plain\\Leaf\n";

class RegistrarTest : public ::testing::Test {
protected:
    // Every script the fixture's registrar runs has %MODULE% replaced by this path.
    RegistrarTest() { registrar_.addReplacement("MODULE", "/opt/styles/Test.so"); }

    // Creates any missing keys on the path and, when a value name is given, a DWORD 1 under it;
    // the ASSERT leaves only this helper, not the test.
    static void addKey(const char* path, const char* valueName = nullptr)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        if (valueName) {
            const DWORD one = 1;
            RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        }
        RegCloseKey(key);
    }

    // Declared before registrar_, so the folder is in place before the registrar is built and
    // outlasts it.
    ScopedRegistryFolder folder_;
    Registrar registrar_;
};

TEST_F(RegistrarTest, RegistersEveryKeyAndValueOnce)
{
    ASSERT_EQ(S_OK, registrar_.registerScript(kScript));
    EXPECT_EQ(kRegistered, dumpHive(Hive::ClassesRoot));
    EXPECT_EQ("SOFTWARE\n"
              "SOFTWARE\\Velvra Test\n"
              "SOFTWARE\\Velvra Test [] 1:it's quoted\\x00\n"
              "SOFTWARE\\Velvra Test\\NoRemove\n"
              "SOFTWARE\\Velvra Test\\NoRemove [] 1:100%\\x00\n",
              dumpHive(Hive::LocalMachine));

    // The second run must match the first dump exactly, with no key or value added twice.
    ASSERT_EQ(S_OK, registrar_.registerScript(kScript));
    EXPECT_EQ(kRegistered, dumpHive(Hive::ClassesRoot));
}

TEST_F(RegistrarTest, ForceRemoveKeysAreReplacedAndPlainKeysKeepForeignContent)
{
    ASSERT_EQ(S_OK, registrar_.registerScript(kScript));
    // A sub-key and a value no script names, added between the two runs.
    addKey("Shared\\Forced\\Foreign", "ForeignValue");
    addKey("Shared\\Plain\\Foreign");
    ASSERT_EQ(S_OK, registrar_.registerScript(kScript));
    // The second run rebuilds the ForceRemove key, dropping what others added to it, while the
    // plain key is only added to.
    EXPECT_FALSE(registryKeyExists(HKEY_CLASSES_ROOT, "Shared\\Forced\\Foreign"));
    EXPECT_TRUE(registryKeyExists(HKEY_CLASSES_ROOT, "Shared\\Plain\\Foreign"));
}

TEST_F(RegistrarTest, UnregisterRemovesWhatIsOursAndKeepsWhatIsShared)
{
    ASSERT_EQ(S_OK, registrar_.registerScript(kScript));
    addKey("Shared\\Forced\\Foreign");
    ASSERT_EQ(S_OK, registrar_.unregisterScript(kScript));
    // Shared is NoRemove, so it stays with its own value; Forced goes although it held a foreign
    // key, and the lowercase noremove still keeps SOFTWARE.
    EXPECT_EQ("Shared\nShared [SharedValue] 1:ours\\x00\n", dumpHive(Hive::ClassesRoot));
    EXPECT_EQ("SOFTWARE\n", dumpHive(Hive::LocalMachine));

    // A plain key that still holds someone else's sub-key stays, without our values.
    ASSERT_EQ(S_OK, registrar_.registerScript(kScript));
    addKey("Shared\\Plain\\Foreign");
    ASSERT_EQ(S_OK, registrar_.unregisterScript(kScript));
    EXPECT_EQ("Shared\n"
              "Shared [SharedValue] 1:ours\\x00\n"
              "Shared\\Plain\n"
              "Shared\\Plain [] 1:plain default\\x00\n"
              "Shared\\Plain\\Foreign\n",
              dumpHive(Hive::ClassesRoot));

    // Nothing registered: nothing to do, and no error.
    EXPECT_EQ(S_OK, Registrar().unregisterScript("HKCR { Absent { Deeper } ForceRemove Gone }"));
}

TEST_F(RegistrarTest, ReplacementsAreTextNeverScript)
{
    Registrar registrar;
    // Holds a quote, braces, a slash and %MODULE% itself; the expected dump shows it used once as
    // plain text and not expanded again.
    const std::string path = "/opt/it's } { %MODULE% '/x.so";
    registrar.addReplacement("MODULE", path);
    ASSERT_EQ(S_OK, registrar.registerScript("HKCR { Server = s '%MODULE%' { %MODULE% } }"));
    EXPECT_EQ(path, readRegistryString(HKEY_CLASSES_ROOT, "Server"));
    EXPECT_EQ("Server\nServer [] 1:" + path + "\\x00\nServer\\" + path + "\n", dumpHive(Hive::ClassesRoot));
}

TEST_F(RegistrarTest, MalformedScriptsChangeNothing)
{
    // REGISTRY_MAX_DEPTH + 1 keys nested inside HKCR, one level past the limit, with each brace
    // closed so that only the depth is wrong.
    const std::string deep = "HKCR {" + [] {
        std::string keys;
        for (size_t i = 0; i <= REGISTRY_MAX_DEPTH; ++i)
            keys += " k {";
        return keys + std::string(REGISTRY_MAX_DEPTH + 1, '}');
    }() + " }";
    // Each script breaks one rule, e.g. 4294967296 is one past the largest DWORD and '50%' has a
    // lone percent sign; the script with a good HKCR before a bad HKLM shows the whole text is
    // checked before any key is written.
    const std::string scripts[] = {
        "HKCR {",
        "HKCR { Key } }",
        "HKXX { Key }",
        "ForceRemove HKCR { Key }",
        "HKCR Key",
        "'HKCR' { Key }",
        "HKCR { val Top = s 'x' }",
        "HKCR { Key = s }",
        "HKCR { Key = x 'y' }",
        "HKCR { Key = d 12a }",
        "HKCR { Key = d 4294967296 }",
        "HKCR { Key = d 0x }",
        "HKCR { Key = d '' }",
        "HKCR { 'unterminated }",
        "HKCR { Key { val } }",
        "HKCR { Key { val Name s 'x' } }",
        "HKCR { '' }",
        "HKCR { 'a\\b' }",
        "HKCR { '" + std::string(REGISTRY_MAX_KEY_NAME + 1, 'k') + "' }",
        "HKCR { Key = s '%UNKNOWN%' }",
        "HKCR { Key = s '50%' }",
        "HKCR { = }",
        "HKCR { Good } HKLM { Bad = s }",
        deep,
    };
    for (const std::string& script : scripts) {
        // Unregistering must refuse the same scripts, not only registering.
        EXPECT_EQ(DISP_E_EXCEPTION, registrar_.registerScript(script)) << script;
        EXPECT_EQ(DISP_E_EXCEPTION, registrar_.unregisterScript(script)) << script;
    }
    // Empty dumps show that no script in the list wrote anything, not even its valid first part.
    EXPECT_EQ("", dumpHive(Hive::ClassesRoot));
    EXPECT_EQ("", dumpHive(Hive::LocalMachine));
}

TEST_F(RegistrarTest, RegistryFailuresComeBackAsTheirHresult)
{
    // A folder where the hive file goes makes the registry report ERROR_BADDB, which comes back
    // wrapped by HRESULT_FROM_WIN32.
    std::filesystem::create_directory(folder_.path() + "/HKEY_CLASSES_ROOT.hive");
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_BADDB), registrar_.registerScript(kScript));
}

constexpr GUID kLibrary{0x7B2C3D01, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x01}};

TEST_F(RegistrarTest, TypeLibraryVersionsComeAndGoSeparately)
{
    // Version 2.10 is written as "2.a", the minor number in hex; the locale becomes a sub-key in
    // hex, 409 here and 0 for the second.
    const TypeLibraryInfo first{kLibrary, 1, 0, 0x409, "Test 1.0 Type Library"};
    const TypeLibraryInfo second{kLibrary, 2, 10, 0, "Test 2.10 Type Library"};
    ASSERT_EQ(S_OK, registerTypeLibrary(first, "/opt/styles/Test.so"));
    ASSERT_EQ(S_OK, registerTypeLibrary(second, "/opt/styles/Test.so"));
    // Registering the first version again must leave a single 1.0 entry; HELPDIR is the module's
    // folder, /opt/styles.
    ASSERT_EQ(S_OK, registerTypeLibrary(first, "/opt/styles/Test.so"));
    const std::string library = "TypeLib\\{7B2C3D01-2222-4333-8444-555566667701}";
    EXPECT_EQ("TypeLib\n" + library + "\n" +
                  library + "\\1.0\n" +
                  library + "\\1.0 [] 1:Test 1.0 Type Library\\x00\n" +
                  library + "\\1.0\\409\n" +
                  library + "\\1.0\\409\\linux\n" +
                  library + "\\1.0\\409\\linux [] 1:/opt/styles/Test.so\\x00\n" +
                  library + "\\1.0\\FLAGS\n" +
                  library + "\\1.0\\FLAGS [] 1:0\\x00\n" +
                  library + "\\1.0\\HELPDIR\n" +
                  library + "\\1.0\\HELPDIR [] 1:/opt/styles\\x00\n" +
                  library + "\\2.a\n" +
                  library + "\\2.a [] 1:Test 2.10 Type Library\\x00\n" +
                  library + "\\2.a\\0\n" +
                  library + "\\2.a\\0\\linux\n" +
                  library + "\\2.a\\0\\linux [] 1:/opt/styles/Test.so\\x00\n" +
                  library + "\\2.a\\FLAGS\n" +
                  library + "\\2.a\\FLAGS [] 1:0\\x00\n" +
                  library + "\\2.a\\HELPDIR\n" +
                  library + "\\2.a\\HELPDIR [] 1:/opt/styles\\x00\n",
              dumpHive(Hive::ClassesRoot));

    // Removing one version leaves the other; once both are gone only the TypeLib key stays.
    ASSERT_EQ(S_OK, unregisterTypeLibrary(first));
    EXPECT_FALSE(registryKeyExists(HKEY_CLASSES_ROOT, (library + "\\1.0").c_str()));
    EXPECT_TRUE(registryKeyExists(HKEY_CLASSES_ROOT, (library + "\\2.a").c_str()));
    ASSERT_EQ(S_OK, unregisterTypeLibrary(second));
    EXPECT_EQ("TypeLib\n", dumpHive(Hive::ClassesRoot));
}

} // namespace
