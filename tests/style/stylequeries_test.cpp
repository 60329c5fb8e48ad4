// What a style says about itself: names and paths from its module's file name,
// localized texts, capabilities and versions.
#include "platform/bstr.h"
#include "platform/widestring.h"
#include "teststyle.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Canonical form lets the plug-in path compare equal to the paths the style builds from its
// module's file name, and the trailing slash lets a folder name be appended directly.
std::string pluginFolder()
{
    return std::filesystem::canonical(KX_TAMBLIN_PLUGIN).parent_path().string() + "/";
}

// The test expects the id, internal name, icon and sample all to come from the module's file name
// S52601_Tamblin: id 52601, and the icon and sample both in a folder of that name beside the
// module, differing only in extension.
TEST(StyleDetails, ComeFromTheModulesFileName)
{
    TamblinPlugin plugin;
    CComPtr<IKXStyle> style = plugin.newStyle();
    ASSERT_TRUE(style);

    UINT id = 0;
    CComBSTR internalName, name, description, icon, sample;
    EXPECT_EQ(S_OK, style->GetStyleDetails(&id, &internalName, &name, &description, &icon, &sample));
    EXPECT_EQ(52601u, id);
    EXPECT_EQ(u"S52601_Tamblin", internalName.str());
    EXPECT_EQ(u"Tamblin", name.str());
    EXPECT_EQ(u"Every shot, in order", description.str());
    const std::string stem = pluginFolder() + "S52601_Tamblin/S52601_Tamblin";
    EXPECT_EQ(stem + ".bmp", wideToUtf8(icon.str()));
    EXPECT_EQ(stem + ".wmv", wideToUtf8(sample.str()));

    CComBSTR title, credits;
    // Title and credits are both expected to be the same text, built from the internal name.
    EXPECT_EQ(S_OK, style->GetDefaultText(&title, &credits));
    EXPECT_EQ(u"T52601_TamblinText", title.str());
    EXPECT_EQ(u"T52601_TamblinText", credits.str());
}

TEST(StyleDetails, FollowThePluginsOwnLanguage)
{
    TamblinPlugin plugin;
    CComPtr<IKXStyle> style = plugin.newStyle();
    ASSERT_TRUE(style);
    // Setting the test program's language first lets the last check show that the plug-in's
    // SetLocale changed only the plug-in's own language.
    setCurrentLanguage(0x409);

    EXPECT_EQ(S_OK, style->SetLocale(0x407));
    CComBSTR name, description;
    // Null outputs are skipped. The name comes from the 0x407 row of kNames, while kDescriptions
    // has no 0x407 row, so the description is expected to stay at the 0x409 text.
    style->GetStyleDetails(nullptr, nullptr, &name, &description, nullptr, nullptr);
    EXPECT_EQ(u"Tamblin am Meer", name.str());
    EXPECT_EQ(u"Every shot, in order", description.str());
    // Each plug-in keeps its own language.
    EXPECT_EQ(0x409u, currentLanguage());
}

// TestStyle is built into the test program, so its module is the executable itself; the style
// folder is expected to be a directory named after the executable's stem, beside it.
TEST(StyleDetails, AStyleKnowsItsFolderBesideItsModule)
{
    StyleUnderTest style;
    const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe");
    const std::string folder = executable.parent_path().string() + "/" + executable.stem().string() + "/";
    EXPECT_EQ(folder, wideToUtf8(style.object->styleFolder));

    CComBSTR internalName;
    EXPECT_EQ(S_OK, style.style->GetStyleDetails(nullptr, &internalName, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(executable.stem().string(), wideToUtf8(internalName.str()));
}

// GetStyleDetails and GetDefaultText take null for any output and still succeed; with only credits
// asked for, a non-empty text is filled in.
TEST(StyleDetails, NullPointersAreSkipped)
{
    StyleUnderTest style;
    EXPECT_EQ(S_OK, style.style->GetStyleDetails(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(S_OK, style.style->GetDefaultText(nullptr, nullptr));
    CComBSTR credits;
    EXPECT_EQ(S_OK, style.style->GetDefaultText(nullptr, &credits));
    EXPECT_NE(0u, credits.Length());
}

TEST(StyleQueries, CapabilitiesVersionsAndLocales)
{
    StyleUnderTest style;
    IKXStyle* s = style.style;
    ULONG capabilities = 0;
    EXPECT_EQ(S_OK, s->GetCapabilities(&capabilities));
    EXPECT_EQ(1629u, capabilities);
    // Unlike the detail queries, these single-output queries reject a null pointer with E_POINTER.
    EXPECT_EQ(E_POINTER, s->GetCapabilities(nullptr));

    LONG version = 0;
    EXPECT_EQ(S_OK, s->GetDataDllVersion(&version));
    EXPECT_EQ(1, version);
    EXPECT_EQ(E_POINTER, s->GetDataDllVersion(nullptr));

    // The -5 sentinels show that S_FALSE leaves both outputs unwritten, for both named
    // capabilities and for the out-of-range value 12345 alike.
    double first = -5, second = -5;
    for (_KX_STYLE_CAPABILITY capability :
         {KX_STYLE_CAN_RANDOMIZE, KX_STYLE_CAN_REPEAT_MUSIC, static_cast<_KX_STYLE_CAPABILITY>(12345)})
        EXPECT_EQ(S_FALSE, s->GetCapabilityParam(capability, &first, &second));
    EXPECT_EQ(-5, first);
    EXPECT_EQ(-5, second);

    // The sentinels 7 and 9 show that E_NOTIMPL writes neither the list nor the count.
    ULONG locales[4] = {7, 7, 7, 7};
    UINT count = 9;
    EXPECT_EQ(E_NOTIMPL, s->GetLocaleList(locales, &count));
    EXPECT_EQ(9u, count);
    EXPECT_EQ(7u, locales[0]);
}

} // namespace
