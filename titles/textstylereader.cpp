// The reader of the text-style descriptions: "<module>_Title.xml" and
// "<module>_Credits.xml" in the style folder, plain or scrambled, root
// "textstyle". It writes into the record it is given in place: what a
// description does not mention keeps its earlier value.
#include "titles/textbase.h"

#include "effectspecs/xmleffectspecs.h"
#include "platform/folderrule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Both text fades start at this length on every read, and readAnims replaces it only for a fade
// the description lists, so a listed fade with no @duration still lasts 1.5 seconds.
constexpr float kDefaultFadeLength = 1.5f;
constexpr float kDefaultDissolve = 1.0f;
// isTitle picks between these two lengths when the durations element gives no usable @total.
constexpr float kDefaultTitleLength = 4.5f;
constexpr float kDefaultCreditsLength = 7.0f;
// ORed into every background colour, so the alpha byte is always 0xFF: @color 0x80123456 gives
// 0xFF123456.
constexpr ULONG kOpaque = 0xFF000000;
// Shadow attributes are pixels of a 320 x 240 reference frame.
constexpr float kReferenceWidthScale = 1.0f / 320.0f;
// A shadow @dy of 12 reference pixels becomes 12 / 240 = 0.05 of the frame's height;
// readShadowGeometry scales the shadow's size by the width as well.
constexpr float kReferenceHeightScale = 1.0f / 240.0f;

// A file the description names in the style folder; empty for a name that
// leads out of the folder.
std::u16string styleFile(const std::u16string& styleFolder, const XmlNode& node)
{
    // The name is returned as written and not joined to the folder.
    const std::u16string value = node.select(u"@value").text();
    return nameLeadsInsideFolder(styleFolder, value) ? value : std::u16string();
}

// 0 left or top, 1 centre, 2 right or bottom; -1 for another word. A missing
// attribute counts as the centre.
int alignmentOf(const XmlNode& node, const OLECHAR* attribute, const char16_t* first, const char16_t* last)
{
    // The default word makes a missing attribute read as the centre, 1.
    const std::u16string word = node.select(attribute).text(u"center");
    if (word == first)
        return 0;
    if (word == u"center")
        return 1;
    // A word that is neither end nor the centre gives -1, and readAlignment then keeps the earlier
    // value.
    return word == last ? 2 : -1;
}

// A measured length replaces the sequence's only when it is one: a video or
// animation that cannot be measured leaves the length the description gave.
void takeMeasuredLength(float measured, TextSettings& settings)
{
    // A measured 12.0 replaces the description's @total, while a NaN, zero or negative measurement
    // fails the check and changes nothing.
    if (isUsableLength(measured))
        settings.durations.ctIntroDuration = measured;
}

// Attributes that are no value the timeline can take read as missing ones: a
// number that is not finite or that no float holds, a time beyond what a
// timeline holds either way from 0, and a sequence length below one tick.
float numberAttribute(const XmlNode& node, const OLECHAR* name, float defaultValue)
{
    const double value = node.select(name).toDouble(defaultValue);
    // The comparison is false for NaN and for both infinities, so those take the default as well;
    // 1e40, above the largest float, does too.
    return std::fabs(value) <= std::numeric_limits<float>::max() ? static_cast<float>(value) : defaultValue;
}

float timeAttribute(const XmlNode& node, const OLECHAR* name, float defaultValue)
{
    const double value = node.select(name).toDouble(defaultValue);
    // Negative times down to -kMaxTimelineSeconds are kept, and NaN fails the comparison.
    return std::fabs(value) <= kMaxTimelineSeconds ? static_cast<float>(value) : defaultValue;
}

float lengthAttribute(const XmlNode& node, const OLECHAR* name, float defaultValue)
{
    const double value = node.select(name).toDouble(defaultValue);
    // isUsableLength compares with both ends, so NaN fails it and falls back to the default.
    return isUsableLength(value) ? static_cast<float>(value) : defaultValue;
}

// A level so loud that no float holds its gain reads as a missing one.
float gainAttribute(const XmlNode& node, const OLECHAR* name)
{
    // A missing @gaindb reads as 0 dB, and a level whose gain overflows to infinity takes the gain
    // of 0 dB.
    const float gain = decibelsToGain(numberAttribute(node, name, 0.0f));
    return std::isfinite(gain) ? gain : decibelsToGain(0.0f);
}

} // namespace

std::u16string TextBase::makeStylePath(const std::u16string& path) const
{
    // No separator is added, so styleFolder must already end in one for the result to name a file
    // inside it.
    return styleFolder + path;
}

bool TextBase::readTextStyle(const std::u16string& fileName, TextSettings& settings)
{
    const std::u16string path = makeStylePath(fileName);
    if (!fileExists(path))
        return false;
    const XmlDocument document(path, u"/textstyle");
    const XmlNode& root = document.root;
    // Durations come first because they reset the length and the fade lengths: the measured
    // lengths that the background and foreground steps take, and the fade lengths that readText
    // sets, would otherwise be overwritten.
    readDurations(root.select(u"durations"), settings);
    readAudioClip(root.select(u"audioclip"), settings);
    readBackground(root.select(u"background"), settings);
    readForeground(root.select(u"foreground"), settings);
    const XmlNode text = root.select(u"text");
    readText(text, settings);
    // The text node is kept even when empty; selectNodes runs only on a non-empty one.
    textNode = text;
    if (!textNode.isEmpty())
        textNode.selectNodes(u"param");
    return true;
}

void TextBase::readDurations(XmlNode node, TextSettings& settings) const
{
    _KX_TEXT_DURATION& durations = settings.durations;
    // Every duration is set on each read, so nothing carries over from an earlier description.
    durations.ctIntroStart = 0.0f;
    durations.ctLogoFadeIn = kDefaultFadeLength;
    durations.ctLogoFadeOut = kDefaultFadeLength;
    durations.ctIntroDissolveDuration = timeAttribute(node, u"@dissolve", kDefaultDissolve);
    durations.ctIntroDuration =
        lengthAttribute(node, u"@total", isTitle() ? kDefaultTitleLength : kDefaultCreditsLength);
}

void TextBase::readAudioClip(XmlNode node, TextSettings& settings) const
{
    if (node.isEmpty())
        return;
    // An audio clip whose name leads out of the folder is stored as an empty name, while its gain
    // and fades are still read.
    settings.audioClip = styleFile(styleFolder, node);
    settings.audioGain = gainAttribute(node, u"@gaindb");
    settings.audioFadeIn = timeAttribute(node, u"@fadein", 0.0f);
    settings.audioFadeOut = timeAttribute(node, u"@fadeout", 0.0f);
}

void TextBase::readBackground(XmlNode node, TextSettings& settings)
{
    if (node.isEmpty())
        return;
    const XmlNode colour = node.select(u"@color");
    // @color is applied before the type is examined, so for an image, video, tesk or fx background
    // it still sets the colour; a "color" type then overwrites it from the red, green and blue
    // attributes.
    if (colour.valid())
        settings.backgroundColor = static_cast<ULONG>(colour.toLong(0)) | kOpaque;
    // A type other than these five leaves the background type and its file as they were.
    const std::u16string type = node.select(u"@type").text();
    if (type == u"color") {
        readColorBackground(node, settings);
    } else if (type == u"video") {
        readVideoBackground(node, settings);
    } else if (type == u"image") {
        readImageBackground(node, settings);
    } else if (type == u"tesk") {
        readTeskBackground(node, settings);
    } else if (type == u"fx") {
        settings.backgroundType = kEffectStackBackground;
        // An effect stack reads no file here; the node is kept so its contents can be read later.
        backgroundNode = node;
    }
}

void TextBase::readColorBackground(XmlNode node, TextSettings& settings) const
{
    settings.backgroundType = kColorBackground;
    // Channels that are not given read as 255, so a colour element with no channel attributes
    // gives opaque white.
    settings.backgroundColor = kOpaque | readRgb(node);
}

void TextBase::readImageBackground(XmlNode node, TextSettings& settings) const
{
    settings.backgroundType = kImageBackground;
    settings.imageFile = styleFile(styleFolder, node);
}

void TextBase::readVideoBackground(XmlNode node, TextSettings& settings) const
{
    settings.backgroundType = kVideoBackground;
    settings.videoFile = styleFile(styleFolder, node);
    takeMeasuredLength(getVideoDuration(settings.videoFile.str()), settings);
}

void TextBase::readTeskBackground(XmlNode node, TextSettings& settings) const
{
    settings.backgroundType = kAnimationBackground;
    settings.teskBackgroundFile = styleFile(styleFolder, node);
    // The length of an animated background replaces the one from @total, as the length of a video
    // does.
    takeMeasuredLength(getTeskDuration(settings.teskBackgroundFile.str()), settings);
}

void TextBase::readForeground(XmlNode node, TextSettings& settings)
{
    if (node.isEmpty())
        return;
    const std::u16string type = node.select(u"@type").text();
    if (type == u"tesk") {
        settings.teskForegroundFile = styleFile(styleFolder, node);
        // This runs after readBackground, so when both the background and the foreground give a
        // usable length, the foreground's is kept.
        takeMeasuredLength(getTeskDuration(settings.teskForegroundFile.str()), settings);
        // Other foreground types leave foregroundNode and the foreground file as they were.
        foregroundNode = node;
    } else if (type == u"fx") {
        foregroundNode = node;
    }
}

// The animations are always read: a description without them switches them off.
void TextBase::readText(XmlNode node, TextSettings& settings) const
{
    readTextColor(node.select(u"color"), settings);
    readFont(node.select(u"font"), settings);
    readLayout(node.select(u"layout"), settings);
    // readAnims receives the text node itself, because the anim elements are its children.
    readAnims(node, settings);
    readEffect(node.select(u"effect"), settings);
    readAlignment(node.select(u"alignment"), settings);
}

void TextBase::readTextColor(XmlNode node, TextSettings& settings) const
{
    // textColor takes no alpha byte, unlike the background colour.
    if (!node.isEmpty())
        settings.textColor = readRgb(node);
}

void TextBase::readFont(XmlNode node, TextSettings& settings) const
{
    // The font is stored in its text form; parseLogFont reads it later.
    if (!node.isEmpty())
        settings.font = node.select(u"@value").text();
}

void TextBase::readLayout(XmlNode node, TextSettings& settings) const
{
    if (node.isEmpty())
        return;
    // Each edge that is not given returns to its default box edge rather than keeping its earlier
    // value.
    settings.x0 = numberAttribute(node, u"@x0", 0.1f);
    settings.y0 = numberAttribute(node, u"@y0", 0.1f);
    settings.x1 = numberAttribute(node, u"@x1", 0.9f);
    settings.y1 = numberAttribute(node, u"@y1", 0.9f);
}

void TextBase::readAnims(XmlNode node, TextSettings& settings) const
{
    // The flags are built from zero and assigned once at the end, so an animation that is not
    // listed is switched off, and a second anim of the same type only replaces the fade values.
    uint32_t flags = 0;
    if (!node.isEmpty())
        node.selectNodes(u"anim");
    for (int i = 0; i < node.childCount(); ++i) {
        const XmlNode anim = node.child(i);
        const std::u16string type = anim.select(u"@type").text();
        if (type == u"fadein") {
            flags |= kTextFadeIn;
            settings.durations.ctLogoFadeIn = timeAttribute(anim, u"@duration", kDefaultFadeLength);
            settings.fadeInInitial = numberAttribute(anim, u"@initial", 0.0f);
            settings.fadeInFinal = numberAttribute(anim, u"@final", 1.0f);
        } else if (type == u"fadeout") {
            flags |= kTextFadeOut;
            settings.durations.ctLogoFadeOut = timeAttribute(anim, u"@duration", kDefaultFadeLength);
            settings.fadeOutInitial = numberAttribute(anim, u"@initial", 1.0f);
            settings.fadeOutFinal = numberAttribute(anim, u"@final", 0.0f);
        } else if (type == u"zoomin") {
            flags |= kTextZoomIn;
        } else if (type == u"zoomout") {
            flags |= kTextZoomOut;
        } else if (type == u"typewriter") {
            flags |= kTextTypewriter;
        } else if (type == u"colorreverse") {
            flags |= kTextColorReverse;
        }
    }
    settings.animFlags = flags;
}

void TextBase::readEffect(XmlNode node, TextSettings& settings) const
{
    const std::u16string type = node.select(u"@type").text();
    // A missing or unknown effect type returns before the geometry is read, so both the earlier
    // shadow type and its geometry stay; no word selects kNoShadow.
    if (type == u"hardshadow")
        settings.shadowType = kHardShadow;
    else if (type == u"softshadow")
        settings.shadowType = kSoftShadow;
    else if (type == u"innershadow")
        settings.shadowType = kInnerShadow;
    else
        return;
    readShadowGeometry(node, settings);
}

void TextBase::readShadowGeometry(XmlNode node, TextSettings& settings) const
{
    settings.shadowDx = numberAttribute(node, u"@dx", 0.0f) * kReferenceWidthScale;
    settings.shadowDy = numberAttribute(node, u"@dy", 0.0f) * kReferenceHeightScale;
    // A @size of 16 becomes 16 / 320 = 0.05, a fraction of the width like @dx.
    settings.shadowSize = numberAttribute(node, u"@size", 0.0f) * kReferenceWidthScale;
}

void TextBase::readAlignment(XmlNode node, TextSettings& settings) const
{
    if (node.isEmpty())
        return;
    const int horizontal = alignmentOf(node, u"@horizontal", u"left", u"right");
    const int vertical = alignmentOf(node, u"@vertical", u"top", u"bottom");
    // Each axis is taken on its own, so an unknown horizontal word does not stop a valid vertical
    // one from being applied.
    if (horizontal >= 0)
        settings.hAlign = horizontal;
    if (vertical >= 0)
        settings.vAlign = vertical;
}

ULONG TextBase::readRgb(XmlNode node)
{
    auto channel = [&](const OLECHAR* name) {
        // A missing channel reads as 255, and values outside the range are clamped: 300 gives 255,
        // and -5 gives 0.
        return static_cast<ULONG>(std::clamp<LONG>(node.select(name).toLong(255), 0, 255));
    };
    // For example, red 255, green 128 and blue 0 give 255*65536 + 128*256 = 0xFF8000, with a zero
    // alpha byte.
    return channel(u"@red") * 65536 + channel(u"@green") * 256 + channel(u"@blue");
}
