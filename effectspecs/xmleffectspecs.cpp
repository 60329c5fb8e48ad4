/*
 * Builds, once at construction, a catalogue of preset effects keyed by wide names and a table of
 * named integer constants, and maps effect-type numbers and named-effect class identifiers back to
 * catalogue names. Every name of a table row is stored against one shared preset object. For that
 * reason lookup never hands the stored object out and returns a new copy instead. The constructor
 * adds the fixed presets first, then the Charcoal preset (only where its component can be
 * created), then one preset per effect-type row, and the named constants last.
 */
#include "effectspecs/xmleffectspecs.h"

#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/hostcomponents.h"

#include <boost/make_shared.hpp>

#include <utility>

namespace {

// The host's named effects that take no preset properties.
struct NamedEffect {
    // The first name is the one namedEffectName gives back; any further names are aliases that
    // share the row's preset.
    std::initializer_list<const char*> names;
    CLSID clsid;
};

// Each row becomes a TimedEffect preset that carries no properties, so "WaterColor" and
// "WaterColour" share one object.
const NamedEffect kNamedEffects[] = {
    {{"Cartoon"}, CLSID_Cartoon},
    {{"Neon"}, CLSID_Neon},
    {{"FilmNoir"}, CLSID_FilmNoir},
    {{"PencilDrawing"}, CLSID_PencilDrawing},
    {{"WaterColor", "WaterColour"}, CLSID_WaterColor},
};

// The effects of the multi-purpose picture effect, by number; the names of one
// row share one preset.
struct EffectType {
    // The host's effect-type number. addNamedConstants also enters it as the value of each of the
    // row's names, unless a colour already holds that name.
    int number;
    std::initializer_list<const char*> names;
};

const EffectType kEffectTypes[] = {
    {hostfx::kFlashEffect, {"Flash"}},
    {hostfx::kMChromeEffect, {"MChrome"}},
    {hostfx::kPosterizeEffect, {"Posterize"}},
    {hostfx::kGrayEffect, {"Gray", "Grey"}},
    {hostfx::kOldMovieEffect, {"OldMovie"}},
    {hostfx::kPhotoFrameEffect, {"PhotoFrame"}},
    {hostfx::kZoomEffect, {"Zoom"}},
    {hostfx::kXorEffect, {"XOR"}},
    {hostfx::kCinemaEffect, {"Cinema"}},
    {hostfx::kFireEffect, {"Fire"}},
    {hostfx::kEnrichEffect, {"Enrich"}},
    {hostfx::kAcidEffect, {"Acid", "Acid0"}},
    {hostfx::kAcid1Effect, {"Acid1"}},
    {hostfx::kAcid2Effect, {"Acid2"}},
    {hostfx::kFragmentEffect, {"Fragment"}},
    {hostfx::kGrainyEffect, {"Grainy"}},
    {hostfx::kGrainyGrayEffect, {"GrainyGray"}},
    {hostfx::kDeinterlaceEffect, {"Deinterlace"}},
    {hostfx::kDesaturateEffect, {"Desaturate"}},
    {hostfx::kMoreContrastEffect, {"MoreContrast"}},
};

// The colour names of HTML 4 as 0xRRGGBB.
const std::pair<const char*, int> kColours[] = {
    {"Aqua", 0x00FFFF},   {"Black", 0x000000}, {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF},
    {"Gray", 0x808080},   {"Green", 0x008000}, {"Lime", 0x00FF00},   {"Maroon", 0x800000},
    {"Navy", 0x000080},   {"Olive", 0x808000}, {"Purple", 0x800080}, {"Red", 0xFF0000},
    {"Silver", 0xC0C0C0}, {"Teal", 0x008080},  {"White", 0xFFFFFF},  {"Yellow", 0xFFFF00},
};

constexpr char16_t kCharcoalFxType[] = u"edge_detect";

} // namespace

// Scans the rows in order and returns the first name of the first matching row. For example,
// kGrayEffect gives "Gray" and never "Grey", and kAcidEffect gives "Acid".
std::string effectTypeName(int number)
{
    for (const EffectType& type : kEffectTypes)
        if (type.number == number)
            return *type.names.begin();
    return std::string();
}

// Matches class identifiers with ==, so CLSID_WaterColor gives "WaterColor", the row's first name.
std::string namedEffectName(REFCLSID clsid)
{
    for (const NamedEffect& effect : kNamedEffects)
        if (effect.clsid == clsid)
            return *effect.names.begin();
    return std::string();
}

// addPreset assigns through operator[], so a name added twice would keep the later preset; the
// names added here are all distinct.
XMLEffectSpecs::XMLEffectSpecs(std::u16string folder, bool captions)
    : baseFolder_(std::move(folder)), debugCaptions_(captions)
{
    // The two animation-player presets differ only in kind: a timed effect and a timed transition.
    addPreset({"Tesk"}, animationPreset(MPEffectParam::TimedEffect));
    addPreset({"TeskTrans"}, animationPreset(MPEffectParam::TimedTransition));

    boost::shared_ptr<MPEffectParam> text =
        boost::make_shared<MPEffectParam>(CLSID_TextEffect, MPEffectParam::TimedEffect);
    // The text preset carries one property, kAutoResize, set to 0 as a long.
    text->setLong(narrowUnits(hostfx::kAutoResize), 0);
    addPreset({"Text"}, text);

    for (const NamedEffect& effect : kNamedEffects)
        addPreset(effect.names, boost::make_shared<MPEffectParam>(effect.clsid, MPEffectParam::TimedEffect));

    // An optional component of the host: offered only where it is installed.
    if (isClsidCreatable(CLSID_Charcoal)) {
        // Unlike the other presets, Charcoal is a PlainEffect, and its kFxType property is set to
        // the text kCharcoalFxType.
        boost::shared_ptr<MPEffectParam> charcoal =
            boost::make_shared<MPEffectParam>(CLSID_Charcoal, MPEffectParam::PlainEffect);
        charcoal->setString(narrowUnits(hostfx::kFxType), std::u16string(kCharcoalFxType));
        addPreset({"Charcoal"}, charcoal);
    }

    for (const EffectType& type : kEffectTypes)
        addPreset(type.names, makeMultiEffect(type.number));

    addNamedConstants();
}

XMLEffectSpecs::~XMLEffectSpecs() = default;

// Widens each name and stores the same shared_ptr under it. Changing one entry's object would
// therefore change it for every alias.
void XMLEffectSpecs::addPreset(std::initializer_list<const char*> names, const boost::shared_ptr<MPEffectParam>& preset)
{
    for (const char* name : names)
        effectCatalogue_[widenBytes(name)] = preset;
}

// kTeskPath is set to the base folder exactly as the constructor received it, and kUseDxtDuration
// is set to 1.
boost::shared_ptr<MPEffectParam> XMLEffectSpecs::animationPreset(int kind) const
{
    boost::shared_ptr<MPEffectParam> preset = boost::make_shared<MPEffectParam>(CLSID_AnimationPlayer, kind);
    preset->setString(narrowUnits(hostfx::kTeskPath), baseFolder_);
    preset->setLong(narrowUnits(hostfx::kUseDxtDuration), 1);
    return preset;
}

void XMLEffectSpecs::addNamedConstants()
{
    for (const auto& [name, value] : kColours)
        namedConstants_.emplace(name, value);
    // emplace keeps an earlier entry: "Gray" stays the colour, "Grey" is the
    // effect type.
    for (const EffectType& type : kEffectTypes)
        for (const char* name : type.names)
            namedConstants_.emplace(name, type.number);
}

// Uses an exact std::map key match. The result is a new object copy-constructed from the stored
// preset, so the caller never holds the catalogue's own object.
boost::shared_ptr<MPEffectParam> XMLEffectSpecs::lookup(const std::u16string& name) const
{
    auto found = effectCatalogue_.find(name);
    if (found == effectCatalogue_.end())
        return {};
    return boost::make_shared<MPEffectParam>(*found->second);
}

// Names come in std::map order, which compares code units, so uppercase names sort before
// lowercase ones. Each alias, such as "Gray" and "Grey", is listed on its own.
std::vector<std::u16string> XMLEffectSpecs::catalogueNames() const
{
    std::vector<std::u16string> names;
    for (const auto& entry : effectCatalogue_)
        names.push_back(entry.first);
    return names;
}

