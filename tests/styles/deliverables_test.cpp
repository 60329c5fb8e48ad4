// The eleven deliverables as the host meets them: registered in a registry of
// the test's own, created through CoCreateInstance, asked for their details,
// unregistered; their module state, lock counts and resources.
#include "host/pluginlibrary.h"
#include "host/testhost.h"
#include "hostapi/styleinterfaces.h"
#include "hostapi/textinterfaces.h"
#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/moduleresources.h"
#include "platform/widestring.h"
#include "styles/S52598_Pellory/pellorytexts.h"
#include "styles/S52599_Mirandel/mirandeltexts.h"
#include "styles/S52600_Wendlow/wendlowtexts.h"
#include "styles/S52601_Tamblin/tamblintexts.h"
#include "styles/S52602_Dorrance/dorrancetexts.h"
#include "styles/S52603_Quenby/quenbytexts.h"
#include "styles/S52604_Casseril/casseriltexts.h"
#include "styles/S52605_Harlowe/harlowetexts.h"
#include "styles/S52606_Orrisdale/orrisdaletexts.h"
#include "styles/S52607_Lisket/liskettexts.h"
#include "styles/S52608_Fennick/fennicktexts.h"
#include "tests/support/scopedregistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// One row per style plugin, holding what the tests expect of it. module is both the folder and the
// file stem of the plugin and also the expected internal name; the three GUID texts are in braces,
// parsed by clsidOf and stripped by bare() for the type-library check.
struct Deliverable {
    const char* module;
    const char* styleClass;
    UINT styleId;
    const char* styleClsid;
    const char* textClsid;
    const char* typeLibrary;
    // Tables that textIn scans until a row whose language is 0, so each must end with such a row.
    const LocalizedRow* names;
    const LocalizedRow* descriptions;
    // The default length of one 30 s video without music: 30 s at the style's time scale.
    float naturalLength;
};

// The position in this table matters: SetUp loads the plugins in this order, so plugins_[i]
// belongs to kDeliverables[i]; index 7 is Harlowe and index 8 is Orrisdale, which several tests
// rely on.
const Deliverable kDeliverables[] = {
    {"S52598_Pellory", "Pellory", 52598, "{3BB6B3A7-36D0-A541-90E4-BC4C74327427}",
     "{DFF958C4-5B31-45C3-9620-00C4EC85D9EB}", "{4EFC42F9-453D-C248-A7AA-0FEBB5563E5E}", PelloryTexts::names,
     PelloryTexts::descriptions, 30},
    {"S52599_Mirandel", "Mirandel", 52599, "{C311EC77-2879-4744-843B-44BD0B0BFA18}",
     "{E410F8C0-A166-4C5E-843D-87C13A6765EA}", "{4A059341-6756-1F4E-899D-B3E5A09C4AF8}", MirandelTexts::names,
     MirandelTexts::descriptions, 30},
    {"S52600_Wendlow", "Wendlow", 52600, "{8C4A98D9-DA74-1A48-A24C-AB2FA2589F90}",
     "{E762767B-6F23-4BC6-BF4F-1C469C538E64}", "{4FF6096C-7A8A-F448-950B-E4827554C6EF}", WendlowTexts::names,
     WendlowTexts::descriptions, 60},
    {"S52601_Tamblin", "Tamblin", 52601, "{831124E3-D27E-2D4A-B8B7-0526256FCCF4}",
     "{E4D91853-3390-4578-AA9E-3CB66CCE7E7A}", "{E7025010-C8B1-334A-83A0-684A2F52729F}", TamblinTexts::names,
     TamblinTexts::descriptions, 20},
    {"S52602_Dorrance", "Dorrance", 52602, "{B34B9BA0-9D24-B342-97C4-AC6F7C5BE04E}",
     "{9C6B9C1A-CA30-4988-A25F-44776687913F}", "{FF18C90A-4E1F-2D4D-852C-985920D5E7EC}", DorranceTexts::names,
     DorranceTexts::descriptions, 30},
    {"S52603_Quenby", "Quenby", 52603, "{47BDA07C-8ECB-044B-AFCA-3FD058581403}",
     "{2D88BEDC-B452-4874-8576-B0BB2FC880A5}", "{6F45A4E1-DFBB-A248-A60F-2E797A3A22FB}", QuenbyTexts::names,
     QuenbyTexts::descriptions, 20},
    {"S52604_Casseril", "Casseril", 52604, "{9781B892-497D-A646-BD1A-08CB14855D14}",
     "{DA97D5E3-124E-4939-8A66-E2E34A538D2D}", "{1520EF09-7BBD-5241-98E8-5258667F645E}", CasserilTexts::names,
     CasserilTexts::descriptions, 30},
    {"S52605_Harlowe", "Harlowe", 52605, "{BD56627D-2F2C-234A-BAEE-58AC596CAA8A}",
     "{ADAA19C8-089F-4699-B0BD-AE6D93F8B290}", "{425CF450-8687-0041-822A-F5C0800984BD}", HarloweTexts::names,
     HarloweTexts::descriptions, 30},
    {"S52606_Orrisdale", "Orrisdale", 52606, "{815EDEFC-36B4-2240-A1F1-0BC3BCD62651}",
     "{B97A0BB8-3B97-467A-898D-30FE0AD74139}", "{94BC1E4B-7D21-8041-8746-8165D6897818}", OrrisdaleTexts::names,
     OrrisdaleTexts::descriptions, 20},
    {"S52607_Lisket", "Lisket", 52607, "{17AE0B4A-B775-774D-8C53-F9ABFC069B39}",
     "{9702391F-1341-4DEF-9D65-309B164BCF56}", "{1575FCBC-CBA1-AA43-8313-3C5DCC1DABE1}", LisketTexts::names,
     LisketTexts::descriptions, 30},
    {"S52608_Fennick", "Fennick", 52608, "{0B924E27-E325-504A-A39F-A8C6EA487A21}",
     "{E4641BE2-376E-4DF2-B364-A7118F4B67B7}", "{25C830E3-8AE3-464A-9B11-FF227C7492B3}", FennickTexts::names,
     FennickTexts::descriptions, 30},
};

// For example, "S52606_Orrisdale" gives KX_STYLES_BUILD_DIR
// "/S52606_Orrisdale/S52606_Orrisdale.so".
std::string pluginPath(const Deliverable& deliverable)
{
    return std::string(KX_STYLES_BUILD_DIR) + "/" + deliverable.module + "/" + deliverable.module + ".so";
}

// A text that does not parse records a non-fatal failure naming the text and returns GUID_NULL, so
// the later call that uses it fails as well.
CLSID clsidOf(const char* text)
{
    CLSID clsid = GUID_NULL;
    EXPECT_TRUE(guidFromText(text, clsid)) << text;
    return clsid;
}

// Linear scan; nullptr means the table has no row for that language, and the first test uses this
// to fall back to English. For example, 0x419 finds no row in any table, so nullptr is returned.
const char* textIn(const LocalizedRow* rows, uint32_t language)
{
    for (; rows->language; ++rows)
        if (rows->language == language)
            return rows->text;
    return nullptr;
}

// Uses EXPECT and not ASSERT, so a failed creation returns a null pointer; callers that go on to
// use the style assert on it first.
CComPtr<IKXStyle> createStyle(const Deliverable& deliverable)
{
    CComPtr<IKXStyle> style;
    EXPECT_EQ(S_OK, CoCreateInstance(clsidOf(deliverable.styleClsid), nullptr, CLSCTX_INPROC_SERVER, IID_IKXStyle,
                                     reinterpret_cast<void**>(&style)))
        << deliverable.module;
    return style;
}

struct Details {
    UINT styleId = 0;
    std::string internalName;
    std::string name;
    std::string description;
};

// The locale is set before the details are asked for, so the style stays in that language
// afterwards; the two trailing out-parameters are passed as null. The BSTRs are converted to UTF-8
// for comparison with the narrow tables.
Details detailsIn(IKXStyle* style, ULONG language)
{
    Details details;
    CComBSTR internalName, name, description;
    EXPECT_EQ(S_OK, style->SetLocale(language));
    EXPECT_EQ(S_OK, style->GetStyleDetails(&details.styleId, &internalName, &name, &description, nullptr, nullptr));
    details.internalName = wideToUtf8(internalName.str());
    details.name = wideToUtf8(name.str());
    details.description = wideToUtf8(description.str());
    return details;
}

// Every deliverable loaded, and a registry of the test's own.
class DeliverablesTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts with all eleven libraries loaded and nothing
    // registered until it calls registerAll or registerServer.
    void SetUp() override
    {
        for (const Deliverable& deliverable : kDeliverables)
            plugins_.push_back(std::make_unique<PluginLibrary>(pluginPath(deliverable)));
    }

    // A failing ASSERT_EQ here leaves only this helper; the calling test goes on, with the
    // registration failure recorded.
    void registerAll()
    {
        for (const auto& plugin : plugins_)
            ASSERT_EQ(S_OK, plugin->registerServer()) << plugin->path();
    }

    // Declared before plugins_, so the registry folder is set up before any library loads and is
    // torn down only after all libraries are released.
    ScopedRegistryFolder folder_;
    std::vector<std::unique_ptr<PluginLibrary>> plugins_;
};

TEST_F(DeliverablesTest, EachIsFoundThroughTheRegistryAndTellsItsDetailsInTheHostsLanguages)
{
    registerAll();
    // Danish, English, Japanese, traditional Chinese, and Russian, which no
    // table has: English then.
    const ULONG languages[] = {0x406, 0x409, 0x411, 0x404, 0x419};
    for (const Deliverable& deliverable : kDeliverables) {
        SCOPED_TRACE(deliverable.module);
        CComPtr<IKXStyle> style = createStyle(deliverable);
        ASSERT_TRUE(style);
        for (ULONG language : languages) {
            const Details details = detailsIn(style, language);
            // The name and the description are both looked up in the language chosen here. For
            // example, for 0x419 the names table has no row, so shown becomes 0x409 and English
            // texts are expected; for 0x406 the table row exists and shown stays 0x406.
            const ULONG shown = textIn(deliverable.names, language) ? language : 0x409;
            EXPECT_EQ(deliverable.styleId, details.styleId);
            EXPECT_EQ(deliverable.module, details.internalName);
            EXPECT_EQ(textIn(deliverable.names, shown), details.name) << language;
            EXPECT_EQ(textIn(deliverable.descriptions, shown), details.description) << language;
        }
        // Puts the style back into 0x409 before its pointer goes out of scope; the result is not
        // checked.
        style->SetLocale(0x409);
    }
}

TEST_F(DeliverablesTest, RegistrationWritesBothClassesTheLibraryAndTheStyleCategory)
{
    // Only Orrisdale is registered, so the hive dump below holds its keys and nothing from the
    // other ten.
    ASSERT_EQ(S_OK, plugins_[8]->registerServer());
    const std::string module = plugins_[8]->path();
    // The expected style class key spells its GUID in lower case, while the text class and the
    // type library keys are upper case.
    const std::string style = "CLSID\\{815edefc-36b4-2240-a1f1-0bc3bcd62651}";
    const std::string text = "CLSID\\{B97A0BB8-3B97-467A-898D-30FE0AD74139}";
    const std::string library = "TypeLib\\{94BC1E4B-7D21-8041-8746-8165D6897818}";
    // Builds the expected lines for one class key: every key on its own line, each followed by a
    // line for its default value, which carries the class name, the module path, the ProgIDs
    // "S52606_Orrisdale.<name>.1" and "S52606_Orrisdale.<name>", and the type-library GUID.
    const auto classKey = [&](const std::string& key, const std::string& name, const std::string& category) {
        return key + "\n" + key + " [] 1:" + name + " Class\\x00\n" + key + "\\Implemented Categories\n" + key +
               "\\Implemented Categories [] 1:" + module + "\\x00\n" + key + "\\Implemented Categories\\" + category +
               "\n" + key + "\\InprocServer32\n" + key + "\\InprocServer32 [] 1:" + module + "\\x00\n" + key +
               "\\ProgID\n" + key + "\\ProgID [] 1:S52606_Orrisdale." + name + ".1\\x00\n" + key +
               "\\Programmable\n" + key + "\\TypeLib\n" + key +
               "\\TypeLib [] 1:{94BC1E4B-7D21-8041-8746-8165D6897818}\\x00\n" + key + "\\VersionIndependentProgID\n" +
               key + "\\VersionIndependentProgID [] 1:S52606_Orrisdale." + name + "\\x00\n";
    };
    // Expected lines for the version-independent ProgID and its ".1" form, both naming the class
    // and pointing at the same CLSID, with CurVer naming the ".1" key.
    const auto progIds = [](const std::string& name, const std::string& clsid) {
        const std::string key = "S52606_Orrisdale." + name;
        return key + "\n" + key + " [] 1:" + name + " Class\\x00\n" + key + "\\CLSID\n" + key + "\\CLSID [] 1:" +
               clsid + "\\x00\n" + key + "\\CurVer\n" + key + "\\CurVer [] 1:" + key + ".1\\x00\n" + key + ".1\n" +
               key + ".1 [] 1:" + name + " Class\\x00\n" + key + ".1\\CLSID\n" + key + ".1\\CLSID [] 1:" + clsid +
               "\\x00\n";
    };
    // The expected dump lists the CLSID keys, then the style category with its 409 name, then the
    // ProgIDs and the type library, whose 1.0 entry names the module, FLAGS 0 and the plugin's
    // build folder as HELPDIR.
    EXPECT_EQ("CLSID\n" + classKey(style, "Orrisdale", "{390F9E99-171D-4A3B-A185-A0E495BA86D0}") +
                  classKey(text, "OrrisdaleText", "{FD8ABB6D-B549-4A66-94A9-3C360CD70490}") +
                  "Component Categories\n"
                  "Component Categories\\{390F9E99-171D-4A3B-A185-A0E495BA86D0}\n"
                  "Component Categories\\{390F9E99-171D-4A3B-A185-A0E495BA86D0} [409] 1:Velvra Styles\\x00\n" +
                  progIds("Orrisdale", "{815edefc-36b4-2240-a1f1-0bc3bcd62651}") +
                  progIds("OrrisdaleText", "{B97A0BB8-3B97-467A-898D-30FE0AD74139}") + "TypeLib\n" + library +
                  "\n" + library + "\\1.0\n" + library + "\\1.0 [] 1:S52606_Orrisdale 1.0 Type Library\\x00\n" +
                  library + "\\1.0\\409\n" + library + "\\1.0\\409\\linux\n" + library + "\\1.0\\409\\linux [] 1:" +
                  module + "\\x00\n" + library + "\\1.0\\FLAGS\n" + library + "\\1.0\\FLAGS [] 1:0\\x00\n" + library +
                  "\\1.0\\HELPDIR\n" + library + "\\1.0\\HELPDIR [] 1:" + KX_STYLES_BUILD_DIR +
                  "/S52606_Orrisdale\\x00\n",
              dumpHive(Hive::ClassesRoot));
}

TEST_F(DeliverablesTest, RegisteringTwiceLeavesOneCopyOfEveryKey)
{
    registerAll();
    // Snapshot after the first registration of all eleven plugins; the second pass must reproduce
    // it exactly.
    const std::string once = dumpHive(Hive::ClassesRoot);
    // Something left under a class key is replaced with the key.
    HKEY key = nullptr;
    // Adds a subkey under Orrisdale's style class key, which a second registration must not leave
    // behind if the dump is to equal the snapshot.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{815EDEFC-36B4-2240-A1F1-0BC3BCD62651}\\Stale",
                                             0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // The handle is closed before registering again.
    RegCloseKey(key);
    registerAll();
    EXPECT_EQ(once, dumpHive(Hive::ClassesRoot));
}

TEST_F(DeliverablesTest, UnregisteringRemovesTheClassesAndKeepsTheCategory)
{
    registerAll();
    for (const auto& plugin : plugins_)
        ASSERT_EQ(S_OK, plugin->unregisterServer()) << plugin->path();
    // After every plugin unregisters, the top CLSID and TypeLib keys stay, empty, and the style
    // category with its name stays too.
    EXPECT_EQ("CLSID\n"
              "Component Categories\n"
              "Component Categories\\{390F9E99-171D-4A3B-A185-A0E495BA86D0}\n"
              "Component Categories\\{390F9E99-171D-4A3B-A185-A0E495BA86D0} [409] 1:Velvra Styles\\x00\n"
              "TypeLib\n",
              dumpHive(Hive::ClassesRoot));
    // With its class key gone, creating the first deliverable's style fails as not registered.
    void* object = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(clsidOf(kDeliverables[0].styleClsid), nullptr,
                                                    CLSCTX_INPROC_SERVER, IID_IKXStyle, &object));
}

TEST_F(DeliverablesTest, TheTextClassIsMadeThroughTheRegistryAndAnswersBothTextInterfaces)
{
    registerAll();
    for (size_t i = 0; i < std::size(kDeliverables); ++i) {
        SCOPED_TRACE(kDeliverables[i].module);
        CComPtr<IKXText> text;
        ASSERT_EQ(S_OK, CoCreateInstance(clsidOf(kDeliverables[i].textClsid), nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IKXText, reinterpret_cast<void**>(&text)));
        CComPtr<IKXText2> text2;
        EXPECT_EQ(S_OK, text->QueryInterface(IID_IKXText2, reinterpret_cast<void**>(&text2)));
        CComBSTR internalName;
        EXPECT_EQ(S_OK, text->GetInfo(&internalName, nullptr, nullptr));
        // The text class's internal name is the module with its first letter replaced by "T" and
        // "Text" appended, e.g. "S52606_Orrisdale" gives "T52606_OrrisdaleText".
        EXPECT_EQ("T" + std::string(kDeliverables[i].module).substr(1) + "Text", wideToUtf8(internalName.str()));
        // While text, and through it text2, still hold references, the module cannot unload; both
        // pointers are released at the end of each iteration.
        EXPECT_EQ(S_FALSE, plugins_[i]->canUnloadNow());
    }
}

TEST_F(DeliverablesTest, AModuleCanUnloadOnlyWhileNoneOfItsObjectsLives)
{
    registerAll();
    for (size_t i = 0; i < std::size(kDeliverables); ++i) {
        SCOPED_TRACE(kDeliverables[i].module);
        // Checked before any object of this module is created in this test.
        ASSERT_EQ(S_OK, plugins_[i]->canUnloadNow());
        CComPtr<IKXStyle> style = createStyle(kDeliverables[i]);
        EXPECT_EQ(S_FALSE, plugins_[i]->canUnloadNow());
        // Drops the only reference, which lets the module report that it may unload again.
        style.Release();
        EXPECT_EQ(S_OK, plugins_[i]->canUnloadNow());
    }
}

TEST_F(DeliverablesTest, TwoDeliverablesInOneHostKeepTheirOwnModuleState)
{
    registerAll();
    const Deliverable& orrisdale = kDeliverables[8];
    const Deliverable& harlowe = kDeliverables[7];
    CComPtr<IKXStyle> first = createStyle(orrisdale);
    CComPtr<IKXStyle> second = createStyle(harlowe);
    ASSERT_TRUE(first && second);
    // The two objects are given different languages; reading them back checks that setting one
    // does not change the other.
    ASSERT_EQ(S_OK, second->SetLocale(0x409));
    ASSERT_EQ(S_OK, first->SetLocale(0x407));

    ULONG language = 0;
    EXPECT_EQ(S_OK, second->GetLocale(&language));
    EXPECT_EQ(0x409u, language);
    // detailsIn sets 0x409 again on Harlowe before reading, and the name must be the English row
    // of Harlowe's own table.
    EXPECT_EQ(textIn(harlowe.names, 0x409), detailsIn(second, 0x409).name);
    EXPECT_EQ(S_OK, first->GetLocale(&language));
    EXPECT_EQ(0x407u, language);

    // Each module counts its own objects.
    second.Release();
    // Harlowe's module can unload once its object is gone, while Orrisdale's still counts the live
    // first object.
    EXPECT_EQ(S_OK, plugins_[7]->canUnloadNow());
    EXPECT_EQ(S_FALSE, plugins_[8]->canUnloadNow());
    // Puts the remaining object back into 0x409; the result is not checked.
    first->SetLocale(0x409);
}

TEST_F(DeliverablesTest, EachStylesTimeScaleSetsItsNaturalLength)
{
    registerAll();
    Project project;
    project.file = "one-video.json";
    Medium video;
    video.file = video.path = "/clips/harbour.mp4";
    // One 30 s video, usable over its whole length, so the natural length depends only on the
    // style's time scale.
    video.duration = video.end = 30;
    video.usable = {{0, 30}};
    video.slices = {SliceData{0, 30, {0.5f}, {}, {}}};
    project.media = {video};
    project.video = defaultVideoFormat();
    project.audio = defaultAudioFormat();
    for (const Deliverable& deliverable : kDeliverables) {
        SCOPED_TRACE(deliverable.module);
        // A new host for each deliverable, so every style is initialized and torn down against its
        // own host.
        TestHost host(project);
        {
            CComPtr<IKXStyle> style = createStyle(deliverable);
            ASSERT_EQ(S_OK, style->Initialize());
            ASSERT_EQ(S_OK, style->UpdateStyleData(host.appInfo()));
            float min = 0, max = 0, defaultLength = 0;
            ASSERT_EQ(S_OK, style->GetDurations(&min, &max, &defaultLength));
            // Both the default and the maximum equal the table's natural length: 30 s at Wendlow's
            // scale of 2 gives 60, and at Tamblin's two-thirds gives 20.
            EXPECT_EQ(deliverable.naturalLength, defaultLength);
            EXPECT_EQ(deliverable.naturalLength, max);
        }
        // Teardown must report nothing left outstanding once the style is released.
        EXPECT_THAT(host.teardown(), IsEmpty());
    }
}

// "VALUE "Name", "text"" lines of a version block.
std::string versionValue(const std::string& block, const std::string& name)
{
    // Finds the first line of the form VALUE "Name", "text" and returns the text up to the next
    // quote, e.g. "5, 0, 0, 3" for FileVersion. An absent name gives "<missing>", so it differs
    // from a present but empty value such as the one expected for OLESelfRegister.
    const std::string prefix = "VALUE \"" + name + "\", \"";
    const size_t start = block.find(prefix);
    if (start == std::string::npos)
        return "<missing>";
    const size_t from = start + prefix.size();
    // If no closing quote follows, find returns npos and substr takes the rest of the block.
    return block.substr(from, block.find('"', from) - from);
}

std::string upperCase(std::string text)
{
    // Each char is passed as unsigned char because std::toupper needs a value representable as
    // unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

TEST_F(DeliverablesTest, EachCarriesItsVersionBlockTypeLibraryAndName)
{
    // Reads resources straight from each plugin file, so this test registers nothing.
    for (const Deliverable& deliverable : kDeliverables) {
        SCOPED_TRACE(deliverable.module);
        const std::string module = deliverable.module;
        const std::vector<ModuleResource> resources = readModuleResources(pluginPath(deliverable));

        const ModuleResource* names = findResource(resources, "STRINGTABLE", "1");
        ASSERT_NE(nullptr, names);
        // String table 1 must hold exactly entry 100 with the module name.
        EXPECT_EQ("100 \"" + module + "\"", names->content);

        const ModuleResource* version = findResource(resources, "VERSIONINFO", "1");
        ASSERT_NE(nullptr, version);
        EXPECT_THAT(version->content, HasSubstr("FILEVERSION 5,0,0,3\nPRODUCTVERSION 5,0,0,3\n"));
        EXPECT_EQ("5, 0, 0, 3", versionValue(version->content, "FileVersion"));
        EXPECT_EQ("5, 0, 0, 3", versionValue(version->content, "ProductVersion"));
        EXPECT_EQ(module + " Module", versionValue(version->content, "FileDescription"));
        EXPECT_EQ(module + " Module", versionValue(version->content, "ProductName"));
        EXPECT_EQ(module, versionValue(version->content, "InternalName"));
        EXPECT_EQ(module + ".DLL", versionValue(version->content, "OriginalFilename"));
        EXPECT_EQ("", versionValue(version->content, "OLESelfRegister"));
        EXPECT_THAT(version->content, HasSubstr("BLOCK \"040904B0\""));
        EXPECT_THAT(version->content, HasSubstr("VALUE \"Translation\", 0x0409, 0x04B0"));

        const ModuleResource* library = findResource(resources, "TYPELIB", "1");
        ASSERT_NE(nullptr, library);
        // Drops the first and last characters, the braces, e.g. "{ABC}" becomes "ABC".
        const auto bare = [](std::string id) { return id.substr(1, id.size() - 2); };
        const std::string styleClass = deliverable.styleClass;
        // The library statement is the module name in upper case plus "Lib", e.g.
        // "S52606_ORRISDALELib".
        EXPECT_THAT(library->content, HasSubstr("uuid(" + bare(deliverable.typeLibrary) +
                                                "),\n    version(1.0),\n    lcid(0x409),\n    helpstring(\"" +
                                                module + " 1.0 Type Library\")\n]\nlibrary " + upperCase(module) +
                                                "Lib\n"));
        EXPECT_THAT(library->content, HasSubstr("[uuid(" + bare(deliverable.styleClsid) + "), helpstring(\"" +
                                                styleClass + " Class\")]\n    coclass " + styleClass +
                                                " {\n        [default] interface IKXStyle;"));
        EXPECT_THAT(library->content, HasSubstr("[uuid(" + bare(deliverable.textClsid) + "), helpstring(\"" +
                                                styleClass + "Text Class\")]\n    coclass " + styleClass +
                                                "Text {\n        [default] interface IKXText;"));
        // The generated struct name embeds the module name, so each type library is checked to
        // have been built for its own module.
        EXPECT_THAT(library->content, HasSubstr("struct __MIDL___MIDL_itf_" + module + "_0000_0001"));
    }
}

} // namespace
