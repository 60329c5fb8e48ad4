// Rendering a title or credits sequence: the settings resolved from the
// description and the host, then one video composition of one track
// (background, text effect, foreground, extra effects) and the audio clip,
// every element from 0 to the sequence length.
#include "titles/textbase.h"

#include "effectspecs/xmleffectspecs.h"
#include "platform/combase.h"
#include "platform/comboundary.h"
#include "platform/comptr.h"
#include "platform/folderrule.h"
#include "platform/mediadet.h"
#include "platform/mediatype.h"
#include "platform/regularfile.h"
#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/description.h"
#include "timeline/hostcomponents.h"
#include "timeline/mpeffectparam.h"
#include "titles/animreader.h"
#include "titles/textstrings.h"
#include "utils/settingskey.h"

#include <algorithm>

namespace {

// Full-quality renders at a frame rate in this range use the 25 fps variant of a
// background video whose name says "_30".
constexpr float kMinPalFrameRate = 24.0f;
// Both bounds are inclusive, so 25 fps takes the variant and 29.97 does not; before
// SetTimelineFormat the rate is 0 and never falls in this range.
constexpr float kMaxPalFrameRate = 26.0f;

// A measured length as the sequence's, -1 when no sequence can last that long
// (a damaged header may claim anything).
float sequenceLength(double seconds)
{
    // Any length isUsableLength rejects comes back as -1, the same value callers get for no length
    // at all.
    return isUsableLength(seconds) ? static_cast<float>(seconds) : -1.0f;
}

} // namespace

// Wraps the effect in a video effect node that spans 0 to `length` and adds that node to the
// track.
void TextBase::addOverSequence(const MPEffectParam& effect, float length, destl::Track& track)
{
    destl::VideoEffect node;
    node.setStart(0.0f);
    node.setStop(length);
    node.setParam(effect);
    track.addEffect(node);
}

// A render that fails hands out no timeline.
HRESULT TextBase::RenderText(IAMTimeline** ppTimeline, LONG bPreview)
{
    // Nulled first, so every early return leaves the caller no timeline, including a failure that
    // atComBoundary turns into an HRESULT.
    if (ppTimeline)
        *ppTimeline = nullptr;
    const HRESULT result = atComBoundary([&] { return render(ppTimeline, bPreview); });
    // Only S_OK hands a timeline out; any other result with a timeline set releases it, so the
    // caller never owns one on failure.
    if (result != S_OK && ppTimeline && *ppTimeline) {
        (*ppTimeline)->Release();
        *ppTimeline = nullptr;
    }
    return result;
}

HRESULT TextBase::render(IAMTimeline** ppTimeline, LONG bPreview)
{
    // Stored before any background is added, because videoClipPath reads `preview` to decide
    // whether the "_25" variant may be used.
    preview = bPreview;
    // A fresh timeline for each render; addAudioClip adds to it, so it must exist before that
    // call.
    timeline.reset(new destl::TimeLine());
    TextSettings settings;
    // The result is ignored: resolveSettings fails only for a null `out`, and this one is a local.
    resolveSettings(&settings);
    // An empty text returns S_FALSE before any track is built, leaving the new timeline empty.
    if (settings.text.Length() == 0)
        return S_FALSE;
    destl::Composition composition;
    destl::Track track;
    // Emptied so a second render does not add the previous render's foreground stack again;
    // addExtraEffects refills it.
    extraEffects.clear();
    addBackground(settings, track);
    // addTextEffect fails only when the typewriter table would pass kMaxRevealUnits.
    if (!addTextEffect(settings, track))
        return E_OUTOFMEMORY;
    if (settings.teskForegroundFile.Length() != 0)
        addTeskEffect(settings.durations.ctIntroDuration, settings.teskForegroundFile.str(), track);
    addExtraEffects(settings, track);
    composition.addTrack(track);
    timeline->addVideoComposition(composition);
    addAudioClip(settings);
    // The timeline is prepared before the null check, so a null ppTimeline still gets E_POINTER
    // only after the description is built.
    timeline->prepare();
    if (!ppTimeline)
        return E_POINTER;
    timeline->buildDES(ppTimeline, bPreview != 0);
    // If buildDES leaves the pointer null, the render reports E_FAIL.
    return *ppTimeline ? S_OK : E_FAIL;
}

HRESULT TextBase::resolveSettings(TextSettings* out)
{
    if (!out)
        return E_POINTER;
    // The stored record is re-read on every call and its read result is not checked; whatever the
    // record holds afterwards is copied.
    TextSettings& stored = isTitle() ? titleSettings : creditsSettings;
    readTextStyle(moduleName.str() + (isTitle() ? u"_Title.xml" : u"_Credits.xml"), stored);
    *out = stored;
    // At most one background bit applies, checked in this order: with both USER_BKCOLOR and
    // USER_VIDEO set the background is the host's colour and the video name is ignored.
    if (paramType & KX_TEXT_USER_BKCOLOR) {
        out->backgroundType = kColorBackground;
        out->backgroundColor = userSettings.backgroundColor;
    } else if (paramType & KX_TEXT_USER_IMAGE) {
        out->imageFile = userSettings.imageFile;
        out->backgroundType = kImageBackground;
    } else if (paramType & KX_TEXT_USER_VIDEO) {
        out->videoFile = userSettings.videoFile;
        out->backgroundType = kVideoBackground;
    }
    // Without USER_STRING the text comes from the language table; it is emptied first so that a
    // getText that writes nothing leaves an empty text, and render then returns S_FALSE.
    if (paramType & KX_TEXT_USER_STRING) {
        out->text = userSettings.text;
    } else {
        out->text.Empty();
        (isTitle() ? titleTexts : creditsTexts).getText(&out->text);
    }
    if (paramType & KX_TEXT_USER_COLOR)
        out->textColor = userSettings.textColor;
    // Without USER_FONT, a language font replaces the description's font only when getText reports
    // one.
    if (paramType & KX_TEXT_USER_FONT) {
        out->font = userSettings.font;
    } else {
        CComBSTR languageFont;
        if ((isTitle() ? titleFonts : creditsFonts).getText(&languageFont))
            out->font = languageFont;
    }
    return S_OK;
}

void TextBase::addBackground(const TextSettings& settings, destl::Track& track)
{
    const float length = settings.durations.ctIntroDuration;
    // A backgroundType outside these five cases adds no background at all.
    switch (settings.backgroundType) {
    case kColorBackground:
        addColorBackground(length, settings.backgroundColor, track);
        break;
    case kImageBackground:
        // The colour clip goes first, so an image that is missing still leaves the colour.
        addColorBackground(length, settings.backgroundColor, track);
        if (settings.imageFile.Length() != 0)
            addImageBackground(length, settings.imageFile.str(), track, settings.backgroundColor);
        break;
    case kVideoBackground:
        // No colour clip here; when no video file is found, addVideoBackground lays a colour clip
        // of value 0 instead.
        addVideoBackground(length, settings.videoFile.str(), track);
        break;
    case kAnimationBackground:
        addTeskBackground(length, settings.teskBackgroundFile.str(), track, settings.backgroundColor);
        break;
    case kEffectStackBackground:
        addFxBackground(settings, track);
        break;
    }
}

void TextBase::addColorBackground(float length, ULONG colour, destl::Track& track) const
{
    destl::SrcClip clip("Color", 0.0f, length, 0.0f, length);
    clip.setKind(destl::kColourClip);
    clip.setColour(static_cast<int>(colour));
    track.addClip(clip);
}

void TextBase::addImageBackground(float length, const std::u16string& path, destl::Track& track, ULONG) const
{
    // An absolute name is used as given, and any other is taken in the style folder; if the file
    // is not a regular file, nothing is added.
    const std::u16string fullPath = mediaPath(path);
    if (!fileExists(fullPath))
        return;
    MPEffectParam picture(CLSID_PictureEffect, false, false, false);
    picture.setString(narrowUnits(hostfx::kPictureFile), fullPath);
    picture.setString(narrowUnits(hostfx::kResizeMode), "zoomfill");
    addOverSequence(picture, length, track);
}

void TextBase::addVideoBackground(float length, const std::u16string& path, destl::Track& track) const
{
    const std::u16string clipPath = videoClipPath(path);
    // No playable file means a colour clip of value 0 in its place.
    if (clipPath.empty()) {
        addColorBackground(length, 0, track);
        return;
    }
    destl::SrcClip clip(clipPath.c_str(), 0.0f, length, 0.0f, length);
    clip.setKind(destl::kVideoClip);
    track.addClip(clip);
}

void TextBase::addTeskBackground(float length, const std::u16string& file, destl::Track& track, ULONG colour) const
{
    // The colour clip lies under the animation; an empty file name leaves only the colour.
    addColorBackground(length, colour, track);
    if (!file.empty())
        addTeskEffect(length, file, track);
}

void TextBase::addFxBackground(const TextSettings& settings, destl::Track& track)
{
    const float length = settings.durations.ctIntroDuration;
    addColorBackground(length, settings.backgroundColor, track);
    // The node is cleared after use, so each stack readTextStyle sets is read once; a null stack
    // leaves only the colour.
    if (!backgroundNode.valid())
        return;
    if (boost::shared_ptr<MPEffectParam> stack = effectSpecs->readStack(backgroundNode, {}))
        addOverSequence(*stack, length, track);
    backgroundNode = XmlNode();
}

// The player finds the file by its name in the folder.
void TextBase::addTeskEffect(float length, const std::u16string& file, destl::Track& track) const
{
    // The file name and the style folder are passed separately; the player joins them.
    MPEffectParam player(CLSID_AnimationPlayer, MPEffectParam::TimedEffect);
    player.setString(narrowUnits(hostfx::kTeskFile), file);
    player.setString(narrowUnits(hostfx::kTeskPath), styleFolder);
    addOverSequence(player, length, track);
}

void TextBase::addExtraEffects(const TextSettings& settings, destl::Track& track)
{
    // The foreground stack is read once, kept in extraEffects, and then added over the sequence
    // with the other extra effects.
    if (foregroundNode.valid()) {
        if (boost::shared_ptr<MPEffectParam> stack = effectSpecs->readStack(foregroundNode, {}))
            extraEffects.push_back(stack);
        foregroundNode = XmlNode();
    }
    for (const boost::shared_ptr<MPEffectParam>& effect : extraEffects)
        addOverSequence(*effect, settings.durations.ctIntroDuration, track);
}

// The fades stay inside the clip, however long the description makes them.
void TextBase::addAudioClip(const TextSettings& settings)
{
    SettingsKey key;
    key.open();
    // The settings key's sound-effects flag turns all title audio off.
    if (key.isFlagSet(kSoundEffectsDisable) || settings.audioClip.empty())
        return;
    const std::u16string path = makeStylePath(settings.audioClip);
    if (!fileExists(path))
        return;
    const float length = settings.durations.ctIntroDuration;
    destl::SrcClip clip(path.c_str(), 0.0f, length, 0.0f, length);
    clip.setKind(destl::kAudioClip);
    clip.setLevel(settings.audioGain);
    clip.setFadeInStart(0.0f);
    // For example, with a length of 5 s, a fade-in of 8 ends at 5; a fade-out of -1 clamps to 0,
    // so it starts and ends at 5.
    clip.setFadeInEnd(std::clamp(settings.audioFadeIn, 0.0f, length));
    clip.setFadeOutStart(length - std::clamp(settings.audioFadeOut, 0.0f, length));
    clip.setFadeOutEnd(length);
    destl::Track audioTrack;
    audioTrack.setKind(destl::kSoundEffectTrack);
    audioTrack.addClip(clip);
    destl::Composition audio;
    audio.addTrack(audioTrack);
    timeline->addAudioComposition(audio);
}

bool TextBase::isHostPath(const std::u16string& path)
{
    // Only a name with a leading '/' counts as the host's; any relative name goes to the style
    // folder.
    return !path.empty() && path.front() == u'/';
}

std::u16string TextBase::mediaPath(const std::u16string& path) const
{
    return isHostPath(path) ? path : makeStylePath(path);
}

// A full-quality render at about 25 frames per second takes the "_25" variant
// of a "_30" video when there is one. Before the host gave a format the frame
// rate is 0 and the rule does not apply. The variant of a name in the style
// folder is a name no one checked: it must keep to the folder too.
std::u16string TextBase::videoClipPath(const std::u16string& path) const
{
    if (path.empty())
        return {};
    const std::u16string fullPath = mediaPath(path);
    if (!preview && videoFormat.frameRate >= kMinPalFrameRate && videoFormat.frameRate <= kMaxPalFrameRate) {
        std::u16string variant = fullPath;
        // Every "_30" in the whole path is replaced, folder part included; for example
        // "/s/intro_30.avi" becomes "/s/intro_25.avi".
        replaceAll(variant, u"_30", u"_25");
        // A host path's variant is taken as it is; a style-folder variant must also lead inside
        // the folder.
        if ((isHostPath(path) || leadsInsideFolder(utf8FilePath(styleFolder), utf8FilePath(variant))) &&
            fileExists(variant))
            return variant;
    }
    // Otherwise the original name is used, and empty when it is not an existing regular file.
    return fileExists(fullPath) ? fullPath : std::u16string();
}

// The detector is handed a name of the clip opened and judged here, so that it
// reads that file whatever becomes of the clip's own name.
float TextBase::getVideoDuration(const std::u16string& path) const
{
    // Opens whatever videoClipPath chose, the "_25" variant included; when nothing opens, the
    // isOpen check below returns -1.
    const RegularFile clip(utf8FilePath(videoClipPath(path)));
    // For a style-folder name, the opened file itself must lie inside the folder, whatever its
    // name resolves to later.
    if (!isHostPath(path) && !liesInsideFolder(utf8FilePath(styleFolder), clip))
        return -1.0f;
    CComPtr<IMediaDet> detector;
    if (!clip.isOpen() || FAILED(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet,
                                                  reinterpret_cast<void**>(&detector))))
        return -1.0f;
    LONG streams = 0;
    // The detector gets the descriptor's name, so it reads the very file opened above.
    if (FAILED(detector->put_Filename(CComBSTR(utf8ToWide(descriptorName(clip.descriptor()))))) ||
        FAILED(detector->get_OutputStreams(&streams)))
        return -1.0f;
    // The length of the first video stream is returned; a failure on any step, or no video stream
    // at all, gives -1.
    for (LONG i = 0; i < streams; ++i) {
        GUID type = GUID_NULL;
        if (FAILED(detector->put_CurrentStream(i)) || FAILED(detector->get_StreamType(&type)))
            return -1.0f;
        if (type == MEDIATYPE_Video) {
            double length = 0.0;
            return SUCCEEDED(detector->get_StreamLength(&length)) ? sequenceLength(length) : -1.0f;
        }
    }
    return -1.0f;
}

float TextBase::getTeskDuration(const std::u16string& file) const
{
    // An empty name gives -1 without reading; otherwise the animation is measured in the style
    // folder.
    if (file.empty())
        return -1.0f;
    return sequenceLength(measureAnimationLength(styleFolder, file));
}
