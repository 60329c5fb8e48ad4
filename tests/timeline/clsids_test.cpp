/*
 * Checks the engine's CLSID constants against their registry texts in both directions, checks that
 * malformed text yields GUID_NULL, and checks that isClsidCreatable and clsidHasProperty ask COM
 * class registration. ProbeComponent is registered for one test through ScopedClassRegistration
 * with createProbe as its factory. probeCreations counts factory calls and probeObjects counts
 * live probes, so the test can see that an unregistered class is never created and that every
 * probe created is released again.
 */
#include "platform/combase.h"
#include "timeline/clsids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Some texts use lower-case hex (such as "41ab"). textToClsid must accept them, while clsidToText
// writes upper case, so the text is upper-cased before the second comparison.
TEST(ClsidTable, EngineConstantsMatchTheirRegistryTexts)
{
    struct Entry {
        const CLSID& clsid;
        const char* text;
    } entries[] = {
        {CLSID_MultiEffect, "{AA478751-468A-41ab-9D97-263B6580FE8C}"},
        {CLSID_PictureEffect, "{986644D1-6A97-4C23-8BA7-CD67B11463E1}"},
        {CLSID_TextEffect, "{AA478771-468A-41AB-9D97-263B6580FE8C}"},
        {CLSID_AnimationPlayer, "{AE5B5C4A-4721-4077-B148-29591ECBF609}"},
        {CLSID_Cartoon, "{83FA6AF5-5751-4783-8CE6-3F8A3320E154}"},
        {CLSID_Neon, "{46754C1C-1AEC-4EDC-A735-527FAEDB28F2}"},
        {CLSID_FilmNoir, "{7E002E7C-1050-47DB-919A-8B7E09CA78F2}"},
        {CLSID_PencilDrawing, "{78AEE122-5292-4064-BC61-52B8B1C31E0E}"},
        {CLSID_WaterColor, "{5897C539-6B62-40AD-A630-A349FFEF9731}"},
        {CLSID_Charcoal, "{A7A9F00D-472C-49B3-A808-552E9A2B11AE}"},
        {CLSID_ColorMixEffect, "{F0BA00A2-A4CC-4D1B-871F-8EA152BADBC6}"},
        {CLSID_DxBlur, "{7312498D-E87A-11D1-81E0-0000F87557DB}"},
        {CLSID_DxBasicImage, "{16B280C8-EE70-11D1-9066-00C04FD9189D}"},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(e.clsid, textToClsid(e.text)) << e.text;
        std::string upper = e.text;
        for (char& c : upper)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(upper, clsidToText(e.clsid));
    }
}

// Empty text, a plain word, a run of 4096 braces, a valid identifier followed by extra text, and
// one whose last group is a digit short must all give GUID_NULL. Only 60 characters are logged, so
// the long case does not flood the output.
TEST(ClsidTable, TextThatIsNotAnIdentifierGivesTheNullIdentifier)
{
    const std::string bad[] = {"", "Fade", std::string(4096, '{'), "{AA478751-468A-41AB-9D97-263B6580FE8C}trailing",
                               "{AA478751-468A-41AB-9D97-263B6580FE8}"};
    for (const std::string& text : bad)
        EXPECT_EQ(GUID_NULL, textToClsid(text)) << text.substr(0, 60);
}

// A stand-in component whose dispatch interface knows one property name.
int probeObjects = 0;
// Global so that createProbe can reach it. The test zeroes it first so that calls made elsewhere
// do not count.
int probeCreations = 0;

// refs_ starts at 0, so the reference taken by QueryInterface in the factory is the first one.
// Release deletes the probe at zero and lowers probeObjects.
class ProbeComponent final : public IDispatch {
public:
    ProbeComponent() { ++probeObjects; }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG left = --refs_;
        if (!left) {
            --probeObjects;
            delete this;
        }
        return left;
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Gives DISPID 7 only for a single name, "AutoResize", asked with LOCALE_SYSTEM_DEFAULT. Any
    // other name, count or locale makes clsidHasProperty see the property as missing.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        if (count != 1 || locale != LOCALE_SYSTEM_DEFAULT || std::u16string(names[0]) != u"AutoResize")
            return DISP_E_UNKNOWNNAME;
        ids[0] = 7;
        return S_OK;
    }
    // Never reached, since the probes only look names up.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

private:
    ULONG refs_ = 0;
};

// Counts the call before creating, so probeCreations also records attempts that fail.
HRESULT createProbe(IUnknown* outer, REFIID riid, void** object)
{
    ++probeCreations;
    return createComObject<ProbeComponent>(outer, riid, object);
}

// CLSID_Charcoal has no registration in this process, so both probes are false and the factory is
// never called. Once CLSID_TextEffect is registered, it is creatable and knows "AutoResize" but
// not "Normalised2". probeObjects back at 0 shows that each probe released what it made.
TEST(ClsidProbes, AskComWhetherAComponentExistsAndKnowsAProperty)
{
    probeCreations = 0;
    EXPECT_FALSE(isClsidCreatable(CLSID_Charcoal));
    EXPECT_FALSE(clsidHasProperty(CLSID_Charcoal, CComBSTR(u"AutoResize")));
    EXPECT_EQ(0, probeCreations);

    ScopedClassRegistration reg(CLSID_TextEffect, createProbe);
    EXPECT_TRUE(isClsidCreatable(CLSID_TextEffect));
    EXPECT_TRUE(clsidHasProperty(CLSID_TextEffect, CComBSTR(u"AutoResize")));
    EXPECT_FALSE(clsidHasProperty(CLSID_TextEffect, CComBSTR(u"Normalised2")));
    EXPECT_EQ(0, probeObjects);
}

} // namespace
