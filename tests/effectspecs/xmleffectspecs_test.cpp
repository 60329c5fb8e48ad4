/*
 * Tests the effect catalogue that XMLEffectSpecs builds for a style folder: which names it lists,
 * the preset each name yields, and that each lookup hands out its own copy. effectText renders a
 * preset as its class id, kind and properties, and EffectTimeline writes it placed on a track.
 * Charcoal is listed only when its COM class can be created while the catalogue is being
 * constructed. catalogueWithCharcoal arranges this by registering CharcoalComponent for that
 * moment.
 */
#include "effectspecs/xmleffectspecs.h"

#include "platform/combase.h"
#include "platform/comobject.h"
#include "tests/effectspecs/effecttext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <memory>

namespace {

using ::testing::ElementsAreArray;

// The style folder as the text object passes it; a backslash at its end stays.
const std::u16string kFolder = u"/styles/S52601_Tamblin\\";

// A stand-in for the optional host component behind "Charcoal".
class CharcoalComponent final : public ComObject<CharcoalComponent, IDispatch> {
public:
    // Only the component's creation is checked here, so each dispatch call answers E_NOTIMPL.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

// A catalogue built where the component can be created.
std::unique_ptr<XMLEffectSpecs> catalogueWithCharcoal()
{
    // The registration ends when this function returns, after the catalogue has been built.
    ScopedClassRegistration charcoal(CLSID_Charcoal, createComObject<CharcoalComponent>);
    return std::make_unique<XMLEffectSpecs>(kFolder, false);
}

// 31 names in code-unit order, with capitals before lower case, so MChrome precedes MoreContrast.
const std::vector<std::u16string> kNamesWithoutCharcoal = {
    u"Acid",          u"Acid0",      u"Acid1",     u"Acid2",   u"Cartoon",      u"Cinema",   u"Deinterlace",
    u"Desaturate",    u"Enrich",     u"FilmNoir",  u"Fire",    u"Flash",        u"Fragment", u"Grainy",
    u"GrainyGray",    u"Gray",       u"Grey",      u"MChrome", u"MoreContrast", u"Neon",     u"OldMovie",
    u"PencilDrawing", u"PhotoFrame", u"Posterize", u"Tesk",    u"TeskTrans",    u"Text",     u"WaterColor",
    u"WaterColour",   u"XOR",        u"Zoom",
};

TEST(EffectCatalogue, CharcoalOnlyWhereItsComponentCanBeCreated)
{
    XMLEffectSpecs without(kFolder, false);
    EXPECT_THAT(without.catalogueNames(), ElementsAreArray(kNamesWithoutCharcoal));
    EXPECT_FALSE(without.lookup(u"Charcoal"));

    std::unique_ptr<XMLEffectSpecs> with = catalogueWithCharcoal();
    std::vector<std::u16string> names = with->catalogueNames();
    // Charcoal adds one name, making 32 in all, and sorts at index 5, after Cartoon and before
    // Cinema.
    EXPECT_EQ(32u, names.size());
    EXPECT_EQ(u"Charcoal", names[5]);
    // The probe was made at construction: the preset outlives the registration.
    ASSERT_TRUE(with->lookup(u"Charcoal"));
    EXPECT_EQ("{A7A9F00D-472C-49B3-A808-552E9A2B11AE} effect FxType=\"edge_detect\"",
              effectText(*with->lookup(u"Charcoal")));
}

TEST(EffectCatalogue, PresetsByName)
{
    std::unique_ptr<XMLEffectSpecs> catalogue = catalogueWithCharcoal();
    // Tesk and TeskTrans share this class id and differ only in being an effect or a transition.
    const char* const tesk = "{AE5B5C4A-4721-4077-B148-29591ECBF609}";
    // TeskPath holds kFolder verbatim, trailing backslash included.
    struct Case {
        const char16_t* name;
        std::string expected;
    } cases[] = {
        {u"Tesk", std::string(tesk) + " effect progress duration UseDXTDuration=l1 "
                                      "TeskPath=\"/styles/S52601_Tamblin\\\""},
        {u"TeskTrans", std::string(tesk) + " transition progress duration UseDXTDuration=l1 "
                                           "TeskPath=\"/styles/S52601_Tamblin\\\""},
        {u"Text", "{AA478771-468A-41AB-9D97-263B6580FE8C} effect progress duration AutoResize=l0"},
        {u"Cartoon", "{83FA6AF5-5751-4783-8CE6-3F8A3320E154} effect progress duration"},
        {u"Neon", "{46754C1C-1AEC-4EDC-A735-527FAEDB28F2} effect progress duration"},
        {u"FilmNoir", "{7E002E7C-1050-47DB-919A-8B7E09CA78F2} effect progress duration"},
        {u"PencilDrawing", "{78AEE122-5292-4064-BC61-52B8B1C31E0E} effect progress duration"},
        {u"WaterColor", "{5897C539-6B62-40AD-A630-A349FFEF9731} effect progress duration"},
        {u"WaterColour", "{5897C539-6B62-40AD-A630-A349FFEF9731} effect progress duration"},
        {u"Flash", "{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l0"},
        {u"Gray", "{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l3"},
        {u"Grey", "{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l3"},
        {u"Acid", "{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l11"},
        {u"Acid0", "{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l11"},
        {u"Acid1", "{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l12"},
        {u"MoreContrast", "{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l19"},
    };
    for (const Case& c : cases) {
        boost::shared_ptr<MPEffectParam> effect = catalogue->lookup(c.name);
        ASSERT_TRUE(effect) << wideToUtf8(c.name);
        EXPECT_EQ(c.expected, effectText(*effect)) << wideToUtf8(c.name);
    }
    // Matching is exact: case variants, a trailing space and the empty name all miss, as do words
    // that are not catalogue names.
    for (const char16_t* missing : {u"grey", u"GREY", u"Grey ", u"", u"blank", u"stack", u"effect"})
        EXPECT_FALSE(catalogue->lookup(missing)) << wideToUtf8(missing);
}

TEST(EffectCatalogue, EveryEffectTypeNameHasItsNumber)
{
    XMLEffectSpecs catalogue(kFolder, false);
    // Aliases share a number: Gray and Grey are 3, and Acid and Acid0 are 11.
    const std::pair<const char16_t*, int> types[] = {
        {u"Flash", 0},       {u"MChrome", 1},       {u"Posterize", 2}, {u"Gray", 3},        {u"Grey", 3},
        {u"OldMovie", 4},    {u"PhotoFrame", 5},    {u"Zoom", 6},      {u"XOR", 7},         {u"Cinema", 8},
        {u"Fire", 9},        {u"Enrich", 10},       {u"Acid", 11},     {u"Acid0", 11},      {u"Acid1", 12},
        {u"Acid2", 13},      {u"Fragment", 14},     {u"Grainy", 15},   {u"GrainyGray", 16}, {u"Deinterlace", 17},
        {u"Desaturate", 18}, {u"MoreContrast", 19},
    };
    for (const auto& [name, number] : types) {
        boost::shared_ptr<MPEffectParam> effect = catalogue.lookup(name);
        ASSERT_TRUE(effect) << wideToUtf8(name);
        // Each preset renders the same as the multi-effect made for its number.
        EXPECT_EQ(effectText(*makeMultiEffect(number)), effectText(*effect)) << wideToUtf8(name);
    }
}

TEST(EffectCatalogue, LookupsGiveIndependentCopies)
{
    XMLEffectSpecs catalogue(kFolder, false);
    boost::shared_ptr<MPEffectParam> gray = catalogue.lookup(u"Gray");
    boost::shared_ptr<MPEffectParam> grey = catalogue.lookup(u"Grey");
    // Even two names for one preset give separate objects.
    EXPECT_NE(gray.get(), grey.get());

    boost::shared_ptr<MPEffectParam> neon = catalogue.lookup(u"Neon");
    const std::string pristine = effectText(*neon);
    // Changes the range, a long property, a child and a sound on this copy; a new lookup is still
    // expected to render as before.
    neon->setRange(0.25, 0.5);
    neon->setLong("Glow", 4);
    neon->addChild(*grey);
    neon->setSoundFX(boost::make_shared<SoundFX>(kFolder, 1.0f));
    EXPECT_EQ(pristine, effectText(*catalogue.lookup(u"Neon")));

    // Names sharing a preset share no copy either.
    gray->setLong("EffectType", 7);
    // Setting EffectType on the Gray copy leaves both names at 3.
    EXPECT_EQ("{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l3", effectText(*catalogue.lookup(u"Grey")));
    EXPECT_EQ("{AA478751-468A-41AB-9D97-263B6580FE8C} effect EffectType=l3", effectText(*catalogue.lookup(u"Gray")));
}

TEST(EffectCatalogue, PresetsAreWrittenWithTheirProperties)
{
    std::unique_ptr<XMLEffectSpecs> catalogue = catalogueWithCharcoal();
    struct Case {
        const char16_t* name;
        const char* expected;
    } cases[] = {
        {u"Tesk", "composite\n"
                  "  track\n"
                  "    clip 0-30\n"
                  "    effect 10-20 priority=-1 {AE5B5C4A-4721-4077-B148-29591ECBF609}\n"
                  "      .Duration d10@0\n"
                  "      .Progress d0@0 d1@10~\n"
                  "      .UseDXTDuration i1@0\n"
                  "      .TeskPath s\"/styles/S52601_Tamblin\\\"@0\n"},
        {u"TeskTrans", "composite\n"
                       "  track\n"
                       "    clip 0-30\n"
                       "    transition 10-20 {AE5B5C4A-4721-4077-B148-29591ECBF609}\n"
                       "      .Duration d10@0\n"
                       "      .Progress d0@0 d1@10~\n"
                       "      .UseDXTDuration i1@0\n"
                       "      .TeskPath s\"/styles/S52601_Tamblin\\\"@0\n"},
        {u"Charcoal", "composite\n"
                      "  track\n"
                      "    clip 0-30\n"
                      "    effect 10-20 priority=-1 {A7A9F00D-472C-49B3-A808-552E9A2B11AE}\n"
                      "      .FxType s\"edge_detect\"@0\n"},
        {u"Grey", "composite\n"
                  "  track\n"
                  "    clip 0-30\n"
                  "    effect 10-20 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}\n"
                  "      .EffectType i3@0\n"},
    };
    // A fresh timeline is used per case. Each output places the preset at 10-20 within a 0-30
    // clip: Tesk as an effect with priority -1 and a progress ramp from 0 at 0 to 1 at 10, and
    // TeskTrans as a transition with no priority.
    for (const Case& c : cases) {
        EffectTimeline timeline;
        EXPECT_EQ(c.expected, timeline.write(*catalogue->lookup(c.name))) << wideToUtf8(c.name);
    }
}

} // namespace
