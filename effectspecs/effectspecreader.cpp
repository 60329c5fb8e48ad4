// The reader of effect specs: the members of XMLEffectSpecs that turn
// description elements into effects, parameters and sound effects.
#include "effectspecs/xmleffectspecs.h"

#include "platform/folderrule.h"
#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/hostcomponents.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr char16_t kEffectElement[] = u"effect";
constexpr char16_t kTransitionElement[] = u"transition";
constexpr char16_t kStackElement[] = u"stack";
constexpr char16_t kBlankElement[] = u"blank";
constexpr char16_t kSoundFXElement[] = u"soundfx";
// A keyframe element of this name jumps to its value; any other interpolates.
constexpr char16_t kStepKeyElement[] = u"at";

// Keyframe times in seconds; any other "@timeunit" ("normalized" or none)
// keeps them fractions of the effect's span.
constexpr char16_t kSecondsTimeUnit[] = u"secs";

// The type words of a parameter's "@type", and their keyframe column letters.
struct TypeWord {
    const char16_t* word;
    char letter;
    bool path;
};

const TypeWord kTypeWords[] = {
    {u"long", 'l', false},  {u"float", 'f', false}, {u"double", 'd', false},
    {u"ascii", 's', false}, {u"text", 'S', false},  {u"path", 'S', true},
};

// The properties of the host's components that name a file, whatever type a
// description gives them, and how the component finds that file.
const std::pair<const char16_t*, XMLEffectSpecs::FileProperty> kFileProperties[] = {
    {hostfx::kTeskFile, XMLEffectSpecs::FileProperty::NameInFolder},
    {hostfx::kPictureFile, XMLEffectSpecs::FileProperty::FullPath},
    {hostfx::kTeskPath, XMLEffectSpecs::FileProperty::Folder},
};

// Value mappings by "@map": the property's fraction of the frame becomes pixels.
const std::pair<const char*, int> kMapWords[] = {
    {"x", ValueMapping::FrameWidth},
    {"y", ValueMapping::FrameHeight},
    {"xy", ValueMapping::FrameSize},
};

// Hundredths of a second read as frames of 1/30 s: 100/30, to the twelve
// decimals the files have always been read with.
constexpr double kFrameDigitsToSeconds = 3.333333333333;

// The C locale's classes on bytes: a byte above 0x7F is never a digit or a
// space, whatever the description's code page.
bool isSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(unsigned char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The element nodes of the node's list in order: comments and text between
// elements are no entries.
std::vector<XmlNode> elementChildren(XmlNode& node)
{
    std::vector<XmlNode> elements;
    for (int i = 0, count = node.childCount(); i < count; ++i) {
        XmlNode child = node.child(i);
        if (child.isElement())
            elements.push_back(child);
    }
    return elements;
}

// A fraction of the span an effect is placed on, kept inside that span;
// nothing for a text that is not a number.
std::optional<double> spanFraction(const XmlNode& attribute, double defaultValue)
{
    const double fraction = attribute.toDouble(defaultValue);
    if (std::isnan(fraction))
        return std::nullopt;
    return std::clamp(fraction, 0.0, 1.0);
}

} // namespace

XMLEffectSpecs::ParamType XMLEffectSpecs::paramType(const std::u16string& word, bool inferred)
{
    for (const TypeWord& type : kTypeWords)
        if (word == type.word)
            return {type.letter, type.path, inferred};
    // An unknown type reads as a long.
    return {'l', false, inferred};
}

XMLEffectSpecs::FileProperty XMLEffectSpecs::filePropertyOf(const std::string& name)
{
    for (const auto& [property, kind] : kFileProperties)
        if (name == narrowUnits(property))
            return kind;
    return FileProperty::None;
}

// An empty name names no file; the player's folder is never empty, or the
// player would look for its file wherever it runs.
bool XMLEffectSpecs::keepsToStyleFolder(FileProperty property, const std::u16string& value) const
{
    if (property == FileProperty::None)
        return true;
    const std::string folder = utf8FilePath(baseFolder_);
    switch (property) {
    case FileProperty::NameInFolder:
        return value.empty() || nameLeadsInsideFolder(baseFolder_, value);
    case FileProperty::FullPath:
        return value.empty() || leadsToFileInsideFolder(folder, utf8FilePath(value));
    default:
        return isFolderItself(folder, utf8FilePath(value));
    }
}

boost::shared_ptr<MPEffectParam> XMLEffectSpecs::readEffect(XmlNode node) const
{
    if (!node.isElement())
        return {};
    const std::u16string name = node.name();
    if (name == kStackElement)
        return readStack(node, {});
    boost::shared_ptr<MPEffectParam> effect = createEffect(node, name);
    if (!effect)
        return {};
    // An effect over no time plays nothing and makes a node of no length.
    const std::optional<double> start = spanFraction(node.select(u"@start"), 0.0);
    const std::optional<double> stop = spanFraction(node.select(u"@stop"), 1.0);
    if (!start || !stop || !(*start < *stop))
        return {};
    effect->setRange(*start, *stop);
    readParams(node, *effect);
    return effect;
}

boost::shared_ptr<MPEffectParam> XMLEffectSpecs::createEffect(const XmlNode& node, const std::u16string& name) const
{
    if (name == kEffectElement || name == kTransitionElement) {
        // A text that is not a class identifier names no component.
        const CLSID clsid = textToClsid(node.select(u"@clsid").textA());
        if (clsid == GUID_NULL)
            return {};
        return boost::make_shared<MPEffectParam>(clsid, name == kEffectElement ? MPEffectParam::TimedEffect
                                                                               : MPEffectParam::TimedTransition);
    }
    if (name == kBlankElement)
        return {};
    return lookup(name);
}

boost::shared_ptr<MPEffectParam> XMLEffectSpecs::readStack(XmlNode node, boost::shared_ptr<MPEffectParam> base) const
{
    if (!node.isElement())
        return base;
    const std::vector<XmlNode> entries = elementChildren(node);
    auto entry = entries.begin();
    if (!base && entry != entries.end()) {
        base = readEffect(*entry++);
        // The later entries would have nothing to join.
        if (!base)
            return {};
    }
    for (; entry != entries.end(); ++entry) {
        if (entry->name() == kSoundFXElement) {
            base->setSoundFX(readSoundFX(*entry));
        } else if (boost::shared_ptr<MPEffectParam> effect = readEffect(*entry)) {
            // The effect is ours alone: a stack inside costs no copy of its tree.
            base->addChild(std::move(*effect));
        }
    }
    return base;
}

void XMLEffectSpecs::readParams(XmlNode node, MPEffectParam& effect) const
{
    for (const XmlNode& param : elementChildren(node))
        readParam(param, effect);
}

void XMLEffectSpecs::readParam(XmlNode param, MPEffectParam& effect) const
{
    const std::string name = param.select(u"@name").textA(param.name().c_str());
    const XmlNode valueNode = param.select(u"@value");
    const XmlNode typeNode = param.select(u"@type");
    const XmlNode plainValue = valueNode.valid() ? valueNode : param;
    ParamType type =
        typeNode.valid() ? paramType(typeNode.text(), false) : paramType(inferValueType(plainValue.textA()), true);
    type.file = filePropertyOf(name);
    addMapping(param, name, effect);
    const std::vector<XmlNode> keys = elementChildren(param);
    if (keys.empty())
        setPlainValue(plainValue, name, type, effect);
    else
        readKeyframes(param, keys, name, type, effect);
}

void XMLEffectSpecs::addMapping(const XmlNode& param, const std::string& name, MPEffectParam& effect)
{
    const std::string word = param.select(u"@map").textA();
    for (const auto& [mapWord, kind] : kMapWords)
        if (word == mapWord)
            effect.addMappings({{name, ValueMapping(kind)}});
}

void XMLEffectSpecs::readKeyframes(const XmlNode& param, const std::vector<XmlNode>& keys, const std::string& name,
                                   const ParamType& type, MPEffectParam& effect) const
{
    KeyframeTable table{{name.c_str(), type.letter}};
    table.setTimesInSeconds(param.select(u"@timeunit").text() == kSecondsTimeUnit);
    // The row at 0 takes the "@value" attribute only, the element's text never.
    std::optional<KeyframeValue> first = readValue(param.select(u"@value"), type);
    if (!first)
        return;
    table.addJumpRow(0.0f, {*first});
    const bool textColumn = type.letter == 's' || type.letter == 'S';
    for (const XmlNode& key : keys) {
        const bool step = key.name() == kStepKeyElement;
        if (!step && textColumn)
            continue;
        const float time = key.select(u"@time").toFloat(0.0f);
        std::optional<KeyframeValue> value = readValue(key.select(u"@value"), type);
        if (!value)
            return;
        if (step)
            table.addJumpRow(time, {*value});
        else
            table.addInterpolatedRow(time, {*value});
    }
    effect.addKeyframeTable(table);
}

void XMLEffectSpecs::setPlainValue(const XmlNode& valueNode, const std::string& name, const ParamType& type,
                                   MPEffectParam& effect) const
{
    if (type.inferred || type.letter == 'l') {
        auto constant = namedConstants_.find(valueNode.textA());
        if (constant != namedConstants_.end()) {
            effect.setLong(name, constant->second);
            return;
        }
    }
    const std::optional<KeyframeValue> value = readValue(valueNode, type);
    if (!value)
        return;
    switch (type.letter) {
    case 'l':
        effect.setLong(name, value->asLong());
        break;
    case 'f':
        effect.setFloat(name, static_cast<float>(value->asDouble()));
        break;
    case 'd':
        effect.setDouble(name, value->asDouble());
        break;
    default:
        effect.setString(name, value->asWideText());
        break;
    }
}

std::optional<KeyframeValue> XMLEffectSpecs::readValue(const XmlNode& valueNode, const ParamType& type) const
{
    switch (type.letter) {
    case 'l':
        return KeyframeValue(valueNode.toLong(0));
    case 'f':
        return KeyframeValue(static_cast<double>(valueNode.toFloat(0.0f)));
    case 'd':
        return KeyframeValue(valueNode.toDouble(0.0));
    default:
        break;
    }
    std::u16string text = valueNode.text();
    FileProperty property = type.file;
    if (type.path) {
        // A file of the style: an empty name stands for the folder itself.
        if (!text.empty() && !nameLeadsInsideFolder(baseFolder_, text))
            return std::nullopt;
        text = baseFolder_ + text;
        // The folder now stands in front of a name in it.
        if (property == FileProperty::NameInFolder)
            property = FileProperty::FullPath;
    }
    if (!keepsToStyleFolder(property, text))
        return std::nullopt;
    return type.letter == 's' ? KeyframeValue(valueNode.textA().c_str()) : KeyframeValue(text.c_str());
}

boost::shared_ptr<SoundFX> XMLEffectSpecs::readSoundFX(XmlNode node) const
{
    if (!node.isElement())
        return {};
    const double timeScale = node.select(u"@timescale").toDouble(1.0);
    const std::string unit = node.select(u"@unit").textA("secs");
    const bool smpte = unit == "SMPTE" || unit == "smpte";
    if (!smpte && unit != "secs")
        return {};
    boost::shared_ptr<SoundFX> sounds(
        new SoundFX(baseFolder_, static_cast<float>(smpte ? smpteToSeconds(timeScale) : timeScale)));
    for (const XmlNode& entry : elementChildren(node))
        readSound(entry, smpte, static_cast<float>(timeScale), *sounds);
    return sounds;
}

void XMLEffectSpecs::readSound(const XmlNode& entry, bool smpte, float timeScale, SoundFX& sounds) const
{
    auto time = [&](const OLECHAR* attribute, float defaultValue) {
        const float value = entry.select(attribute).toFloat(defaultValue);
        return smpte ? static_cast<float>(smpteToSeconds(value)) : value;
    };
    // SoundFX leaves out a file that is not inside its folder.
    const std::u16string file = entry.select(u"@file").text();
    const SoundEffectSpec spec{file.c_str(),
                               time(u"@start", 0.0f),
                               time(u"@fadein", 0.0f),
                               time(u"@fadeout", 0.0f),
                               time(u"@stop", timeScale),
                               time(u"@mstart", 0.0f),
                               time(u"@mstop", timeScale),
                               entry.select(u"@pitch").toFloat(0.0f),
                               decibelsToGain(entry.select(u"@volumedb").toFloat(0.0f))};
    sounds.addSounds(1, &spec);
}

std::u16string inferValueType(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && isSpace(text[at]))
        ++at;
    if (at == text.size())
        return u"text";
    const bool hex = text[at] == '#';
    int digits = 0;
    int points = 0;
    int hashes = 0;
    int spaceRuns = 0;
    bool inSpace = false;
    for (; at < text.size(); ++at) {
        const unsigned char c = text[at];
        const bool space = isSpace(c);
        if (space) {
            if (!inSpace)
                ++spaceRuns;
        } else if (hex ? isHexDigit(c) : isDigit(c)) {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else if (c == '#') {
            ++hashes;
        } else {
            return u"text";
        }
        inSpace = space;
    }
    // Trailing white space does not split the value.
    if (inSpace)
        --spaceRuns;
    if (digits == 0 || spaceRuns > 0 || points > 1)
        return u"text";
    if (points == 1)
        return hashes == 0 ? u"double" : u"text";
    // Only a single leading '#' marks a hexadecimal long.
    return hashes == 0 || (hashes == 1 && hex) ? u"long" : u"text";
}

float decibelsToGain(float decibels)
{
    static const double kNepersPerDecibel = std::log(10.0) / 10.0;
    return static_cast<float>(std::exp(decibels * kNepersPerDecibel));
}

double smpteToSeconds(double smpte)
{
    const double seconds = std::floor(smpte);
    return seconds + (smpte - seconds) * kFrameDigitsToSeconds;
}
