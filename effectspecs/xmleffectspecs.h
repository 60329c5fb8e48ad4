// The effect catalogue of a text object and the reader of the effect
// vocabulary of its description files.
//
// The catalogue holds named preset effects aimed at the host's effect
// components and a table of named integer constants (colour names and
// effect-type names) that parameter values may use. It hands out copies only.
//
// The reader turns effect, transition, stack, parameter and sound-effect
// elements into MPEffectParam trees. A description is outside input: an entry
// that cannot make a sound effect (an unknown element, a class identifier that
// is not one, a file name that leaves the style folder, an effect that would
// cover no time) gives nothing, and the callers skip it. Only elements are
// entries: comments and text between them are not read.
//
// Files stay inside the style folder, judged where they lead with links
// followed, on the file the name opens (leadsToFileInsideFolder: a link to a
// deleted file or to nothing is refused, and so is a folder, a FIFO or a
// device), as the component that reads them finds them: a "path" parameter
// (but an empty one, which stands for the folder itself) and a sound entry are
// names of files in the folder; a parameter whose property names a file is
// checked by its property too, whatever its type: "TeskFile" as a name in the
// folder (given as a "path", as the full path the folder in front of it
// makes), "PictureFile" as the full path the picture effect opens, "TeskPath"
// only as the folder itself. A value that fails is not set (a keyframed one
// drops its table), as if the parameter were not there.
#pragma once

#include "effectspecs/xmldocument.h"
#include "timeline/mpeffectparam.h"
#include "timeline/soundfx.h"

#include <boost/shared_ptr.hpp>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The catalogue's name of an "EffectType" number of the host's multi-purpose
// picture effect, or of a named effect's class identifier ("Cinema",
// "Cartoon"); empty for one the catalogue does not have.
std::string effectTypeName(int number);
std::string namedEffectName(REFCLSID clsid);

class XMLEffectSpecs {
public:
    using EffectCatalogue = std::map<std::u16string, boost::shared_ptr<MPEffectParam>>;
    using NamedConstants = std::map<std::string, int>;

    // The base folder is the style folder ending in a separator, taken as given.
    // The debug-captions flag switches nothing on.
    XMLEffectSpecs(std::u16string baseFolder, bool debugCaptions);
    XMLEffectSpecs(const XMLEffectSpecs&) = delete;
    XMLEffectSpecs& operator=(const XMLEffectSpecs&) = delete;
    ~XMLEffectSpecs();

    // A new deep copy of the preset under the name (exact, case included); empty
    // when there is none.
    boost::shared_ptr<MPEffectParam> lookup(const std::u16string& name) const;
    // The catalogue's names in name order.
    std::vector<std::u16string> catalogueNames() const;

    // The effect the element describes; empty for no effect.
    boost::shared_ptr<MPEffectParam> readEffect(XmlNode node) const;
    // Gives back the base with the stack's sub-effects and sound effects added.
    // Without a base, the stack's first element is read as its base; when that
    // gives no effect, the stack gives none.
    boost::shared_ptr<MPEffectParam> readStack(XmlNode node, boost::shared_ptr<MPEffectParam> base) const;
    // Reads each element of the node's list (its children, or what the caller
    // selected on it) as one parameter of the effect. A parameter with elements
    // inside is keyframed, one per element; one without takes its value from
    // "@value", else from its own text.
    void readParams(XmlNode node, MPEffectParam& effect) const;
    // The sound effects of a "soundfx" element; empty for none.
    boost::shared_ptr<SoundFX> readSoundFX(XmlNode node) const;

    // How a host component finds the file a property names: a name in its
    // folder (the animation player's "TeskFile"), a full path as given (the
    // picture effect's "PictureFile"), or the folder itself (the player's
    // "TeskPath").
    enum class FileProperty { None, NameInFolder, FullPath, Folder };

private:
    // How a parameter's values are read and set: the keyframe column letter, a
    // file of the style folder, a type taken from the value text, and the file
    // its property names.
    struct ParamType {
        char letter;
        bool path;
        bool inferred;
        FileProperty file = FileProperty::None;
    };
    static ParamType paramType(const std::u16string& word, bool inferred);
    static FileProperty filePropertyOf(const std::string& name);
    // Whether a text value of the property leads to a file the component finds
    // inside the style folder.
    bool keepsToStyleFolder(FileProperty property, const std::u16string& value) const;

    void addPreset(std::initializer_list<const char*> names, const boost::shared_ptr<MPEffectParam>& preset);
    boost::shared_ptr<MPEffectParam> animationPreset(int kind) const;
    void addNamedConstants();

    // The effect an "effect", "transition" or catalogue element names, before
    // its range and parameters.
    boost::shared_ptr<MPEffectParam> createEffect(const XmlNode& node, const std::u16string& name) const;
    void readParam(XmlNode param, MPEffectParam& effect) const;
    static void addMapping(const XmlNode& param, const std::string& name, MPEffectParam& effect);
    void readKeyframes(const XmlNode& param, const std::vector<XmlNode>& keys, const std::string& name,
                       const ParamType& type, MPEffectParam& effect) const;
    void setPlainValue(const XmlNode& valueNode, const std::string& name, const ParamType& type,
                       MPEffectParam& effect) const;
    // The value of the node for the parameter's type (0, 0.0 or empty text for a
    // missing node); nothing for a path that leaves the folder.
    std::optional<KeyframeValue> readValue(const XmlNode& valueNode, const ParamType& type) const;
    void readSound(const XmlNode& entry, bool smpte, float timeScale, SoundFX& sounds) const;

    EffectCatalogue effectCatalogue_;
    NamedConstants namedConstants_;
    std::u16string baseFolder_;
    bool debugCaptions_;
};

// The type a parameter value text reads as when its element names none: one of
// u"long", u"double" and u"text". Only an unsigned decimal number, a '#' and
// hexadecimal digits, or a decimal number with one point is a number.
std::u16string inferValueType(const std::string& text);

// A level in decibels as a linear gain: 10^(dB/10), a power ratio.
float decibelsToGain(float decibels);

// Seconds.frames at 30 frames per second as seconds: the digits after the point
// are a frame count.
double smpteToSeconds(double smpte);
