/*
 * Makes effect parameters for the style tests and turns a timeline description into indented text
 * that tests compare as strings. describe walks every video composition and then every audio one.
 * Each composition prints its own effects and then its tracks; each track prints its clips, each
 * followed by that clip's effects, and then the track's own effects. Every getter is asked with
 * indices from 1 upward, and a loop ends at the first index the getter answers false to, so an
 * empty description gives an empty string.
 */
#include "tests/style/timelineparts.h"

#include "platform/widestring.h"
#include "timeline/description.h"
#include "timeline/mpeffectparam.h"
#include "timeline/soundfx.h"

#include <boost/make_shared.hpp>

#include <sstream>

namespace {

// Any component will do: the tests look at the description, not at the writing.
constexpr CLSID kSomeComponent{0x16B280C5, 0xEE70, 0x11D1, {0x90, 0x66, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};

// The platform's blur under a name of the test's choosing.
class NamedBlur final : public destl::EffectParam {
public:
    // Sets the blur's class ID text and uses the label as the name, so nameOf prints the label and
    // not a fixed blur name.
    explicit NamedBlur(const std::string& label)
    {
        clsidText = u"{7312498D-E87A-11D1-81E0-0000F87557DB}";
        name = label;
    }

    // Copy-constructs, so a clone keeps both the class ID text and the label.
    std::unique_ptr<EffectParam> clone() const override { return std::unique_ptr<EffectParam>(new NamedBlur(*this)); }

    // Writes the single float property PixelRadius with 2.0 on the node and commits it; the
    // timeline and flag arguments go unused and the result is always S_OK.
    HRESULT applyProperties(IAMTimeline*, IAMTimelineObj* node, bool) override
    {
        destl::ParamProperties properties(node);
        properties.beginFloat(u"PixelRadius", 2.0f);
        properties.commit();
        return S_OK;
    }
};

// Null prints "none", and any MPEffectParam, such as those from withSoundEffect, prints "MULTI"
// whatever its name; only other params print getName().
std::string nameOf(const destl::EffectParam* param)
{
    if (!param)
        return "none";
    if (dynamic_cast<const MPEffectParam*>(param))
        return "MULTI";
    return param->getName();
}

void describeEffect(std::ostream& out, const std::string& indent, const destl::VideoEffect& effect)
{
    // For example, an effect from 4 to 5 with swapped inputs prints "effect 4-5 NAME swap", where
    // NAME comes from nameOf.
    out << indent << "effect " << effect.getStart() << '-' << effect.getStop() << ' ' << nameOf(effect.getParam());
    if (effect.getSwapInputs())
        out << " swap";
    out << '\n';
}

void describeClip(std::ostream& out, const destl::SrcClip& clip)
{
    // The clip name is wide text, converted to UTF-8 so that it can go to a narrow stream.
    out << "    clip \"" << wideToUtf8(clip.getName().str()) << "\" kind=" << clip.getKind() << ' '
        << clip.getStart() << '-' << clip.getStop() << " media=" << clip.getMediaStart() << '-'
        << clip.getMediaStop() << " order=" << clip.getOrder() << " user=" << clip.getUserId()
        << " rate=" << clip.getRate();
    // The colour appears only on colour clips, and the fade envelope and level only on music
    // clips, so other kinds print neither.
    if (clip.getKind() == destl::kColourClip)
        out << " colour=" << clip.getColour();
    if (clip.getKind() == destl::kMusicClip)
        out << " envelope=" << clip.getFadeInStart() << ',' << clip.getFadeInEnd() << ',' << clip.getFadeOutStart()
            << ',' << clip.getFadeOutEnd() << " level=" << clip.getLevel();
    out << '\n';
    // One VideoEffect is refilled by each getEffect call; clip effects print six spaces in, one
    // level below their clip.
    destl::VideoEffect effect;
    for (int i = 1; clip.getEffect(effect, i); ++i)
        describeEffect(out, "      ", effect);
}

void describeComposition(std::ostream& out, const char* side, const destl::Composition& composition)
{
    out << side << " kind=";
    // An unset composition kind prints as '-' instead of its numeric value.
    if (composition.getKind() == destl::Composition::kUnsetKind)
        out << '-';
    else
        out << composition.getKind();
    out << " effects=" << composition.getEffectCount() << '\n';
    destl::VideoEffect effect;
    for (int i = 1; composition.getEffect(effect, i); ++i)
        describeEffect(out, "  ", effect);
    // The track, clip and effect objects are reused across iterations and refilled by their
    // getters.
    destl::Track track;
    for (int t = 1; composition.getTrack(track, t); ++t) {
        out << "  track kind=" << track.getKind() << '\n';
        destl::SrcClip clip;
        for (int c = 1; track.getClip(clip, c); ++c)
            describeClip(out, clip);
        // Track effects come after all of that track's clips and share the clips' four-space
        // indent, so they read as siblings of the clips.
        for (int e = 1; track.getEffect(effect, e); ++e)
            describeEffect(out, "    ", effect);
    }
}

} // namespace

boost::shared_ptr<destl::EffectParam> fadeTransition()
{
    return boost::make_shared<destl::TransParam>(destl::TransParam::FADE);
}

boost::shared_ptr<destl::EffectParam> namedEffect(const std::string& name)
{
    return boost::make_shared<NamedBlur>(name);
}

boost::shared_ptr<destl::EffectParam> withSoundEffect(bool transition, const std::u16string& folder,
                                                      const std::u16string& file)
{
    // The flag only chooses the transition or the plain effect kind; the component ID is the same
    // fixed one either way.
    auto effect = boost::make_shared<MPEffectParam>(kSomeComponent, transition ? MPEffectParam::PlainTransition
                                                                               : MPEffectParam::PlainEffect);
    auto sounds = boost::make_shared<SoundFX>(folder, 1.0f);
    const SoundEffectSpec spec{file.c_str(), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 1.0f};
    // Hands over one spec, as a count and a pointer, naming the file within the folder.
    sounds->addSounds(1, &spec);
    effect->setSoundFX(sounds);
    return effect;
}

std::string describe(const destl::TimeLine& description)
{
    std::ostringstream out;
    destl::Composition composition;
    // All video compositions are described before any audio one; the same Composition object is
    // refilled by each getter.
    for (int i = 1; description.getVideoComposition(composition, i); ++i)
        describeComposition(out, "video", composition);
    for (int i = 1; description.getAudioComposition(composition, i); ++i)
        describeComposition(out, "audio", composition);
    return out.str();
}

std::string describeBuilt(const std::function<void(destl::TimeLine* description)>& build)
{
    // The description lives only for this call, so build must not keep the pointer it receives.
    destl::TimeLine description;
    build(&description);
    return describe(description);
}
