// The text object: the title or credits of a production. The host sets a text,
// a font, colours, a background and durations, chooses with the parameter type
// which of them apply and whether the object is a title or credits, and calls
// RenderText, which reads the style's text-style description, merges the host's
// settings over it and writes a small editing timeline. Each deliverable's text
// class is this object under the deliverable's own class identifier.
//
// Paths. A description names its files relative to the style folder, and each
// must lead to a file inside it as the file system resolves the name, links
// followed: a name that is rooted, has a drive or a ".." part, or leads out of
// the folder's real path through a link (also to a file not there yet), or to
// a file that is deleted or has no real path, or to a folder, FIFO or device,
// is refused as if it were empty (nameLeadsInsideFolder); the "_25" variant
// of a video is not played unless it keeps to the folder too. The video and
// animation measured for their length are read through the file opened and
// judged (liesInsideFolder), not by their names again; the names the timeline
// gets are opened by the host later (platform/folderrule.h says what that
// leaves). The file parameters of its effect stacks keep the same rule
// (effectspecs/xmleffectspecs.h). A path the host gives (SetImage, SetVideo)
// is the user's own: an absolute one is used as given, any other one is taken
// in the style folder. Only regular files count as existing.
//
// Threads: every call comes on the host's thread; the object takes no lock.
// Creating a text object sets the module's current language from the process
// code page, which the style object's tables share.
#pragma once

#include "effectspecs/xmldocument.h"
#include "hostapi/textinterfaces.h"
#include "platform/comobject.h"
#include "style/localizedtext.h"
#include "titles/textsettings.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

class MPEffectParam;
class XMLEffectSpecs;
namespace destl {
class TimeLine;
class Track;
} // namespace destl

class TextBase : public IKXText2 {
public:
    using ComInterfaces = InterfaceList<IKXText2, IKXText>;

    HRESULT SetTextDurations(_KX_TEXT_DURATION durations) override;
    HRESULT GetInfo(BSTR* pInternalName, BSTR* pLocalName, BSTR* pDescription) override;
    HRESULT SetString(BSTR textString) override;
    HRESULT GetString(BSTR* pTextString) override;
    HRESULT SetFont(BSTR textFont) override;
    HRESULT GetFont(BSTR* pTextFont) override;
    HRESULT SetColor(ULONG color) override;
    HRESULT GetColor(ULONG* pColor) override;
    HRESULT SetBkColor(ULONG bkColor) override;
    HRESULT GetBkColor(ULONG* pBkColor) override;
    HRESULT SetImage(BSTR imageFileName) override;
    HRESULT SetVideo(BSTR videoFileName) override;
    HRESULT SetParamType(ULONG dwType) override;
    HRESULT GetParamType(ULONG* pdwType) override;
    HRESULT GetDuration(float* pTextDur) override;
    HRESULT ConstructText() override;
    HRESULT SetTimelineFormat(KX_VIDEO_FORMAT videoFormat, KX_AUDIO_FORMAT audioFormat) override;
    // S_OK with a new timeline; S_FALSE for an empty text; E_POINTER for a null
    // ppTimeline, after the description has been built; E_OUTOFMEMORY for a
    // text too long to type out in the typewriter's bound (texteffect.h).
    // *ppTimeline is null on every path that hands out no timeline.
    HRESULT RenderText(IAMTimeline** ppTimeline, LONG bPreview) override;
    HRESULT SetLocale(LONG locale) override;
    HRESULT GetLocale(LONG* pLocale) override;
    HRESULT GetLocaleList(LONG* pLocales, UINT* pCount) override;

protected:
    // The names and the style folder come from the module's file.
    TextBase();
    // From the module file at the path given (tests).
    explicit TextBase(const std::string& modulePath);
    virtual ~TextBase();

    // The effective settings: the description read into the stored title or
    // credits record, copied, with the host's settings the parameter type asks
    // for merged over it.
    HRESULT resolveSettings(TextSettings* out);

    // ---- the description reader (textstylereader.cpp)
    bool readTextStyle(const std::u16string& fileName, TextSettings& settings);
    void readDurations(XmlNode node, TextSettings& settings) const;
    void readAudioClip(XmlNode node, TextSettings& settings) const;
    void readBackground(XmlNode node, TextSettings& settings);
    void readColorBackground(XmlNode node, TextSettings& settings) const;
    void readImageBackground(XmlNode node, TextSettings& settings) const;
    void readVideoBackground(XmlNode node, TextSettings& settings) const;
    void readTeskBackground(XmlNode node, TextSettings& settings) const;
    void readForeground(XmlNode node, TextSettings& settings);
    void readText(XmlNode node, TextSettings& settings) const;
    void readTextColor(XmlNode node, TextSettings& settings) const;
    void readFont(XmlNode node, TextSettings& settings) const;
    void readLayout(XmlNode node, TextSettings& settings) const;
    void readAnims(XmlNode node, TextSettings& settings) const;
    void readEffect(XmlNode node, TextSettings& settings) const;
    void readShadowGeometry(XmlNode node, TextSettings& settings) const;
    void readAlignment(XmlNode node, TextSettings& settings) const;
    static ULONG readRgb(XmlNode node);
    // The style folder, followed by the path when one is given.
    std::u16string makeStylePath(const std::u16string& path = std::u16string()) const;

    // ---- rendering (textrender.cpp)
    void addBackground(const TextSettings& settings, destl::Track& track);
    void addColorBackground(float length, ULONG colour, destl::Track& track) const;
    void addImageBackground(float length, const std::u16string& path, destl::Track& track, ULONG colour) const;
    void addVideoBackground(float length, const std::u16string& path, destl::Track& track) const;
    void addTeskBackground(float length, const std::u16string& file, destl::Track& track, ULONG colour) const;
    void addFxBackground(const TextSettings& settings, destl::Track& track);
    void addTeskEffect(float length, const std::u16string& file, destl::Track& track) const;
    void addExtraEffects(const TextSettings& settings, destl::Track& track);
    void addAudioClip(const TextSettings& settings);
    // Seconds; -1 when no length results or none a sequence can have
    // (isUsableLength). Both measure the file the render uses.
    float getTeskDuration(const std::u16string& file) const;
    float getVideoDuration(const std::u16string& path) const;
    // Where the render finds a picture or video the settings name: an absolute
    // path (only the host gives one) as given, any other in the style folder.
    static bool isHostPath(const std::u16string& path);
    std::u16string mediaPath(const std::u16string& path) const;
    // The existing file a background video clip plays; empty for none.
    std::u16string videoClipPath(const std::u16string& path) const;

    // One effect from the sequence's start to its end.
    static void addOverSequence(const MPEffectParam& effect, float length, destl::Track& track);

    // ---- the text effect (texteffect.cpp)
    // False, with nothing added, when the text is too long to type out
    // (texteffect.h).
    bool addTextEffect(const TextSettings& settings, destl::Track& track);
    // Frames a second at which the host shows the sequence.
    double frameRate() const;

    CComBSTR internalName;
    CComBSTR moduleName;
    LONG lcid = 1033;
    LocalizedText titleTexts;
    LocalizedText creditsTexts;
    // Rows only for the languages that need a font of their own.
    LocalizedText titleFonts;
    LocalizedText creditsFonts;
    TextSettings userSettings;
    TextSettings autoSettings;
    TextSettings titleSettings;
    TextSettings creditsSettings;
    uint32_t paramType = KX_TEXT_USER_STRING;
    boost::shared_ptr<destl::TimeLine> timeline;
    std::vector<boost::shared_ptr<MPEffectParam>> extraEffects;
    boost::shared_ptr<XMLEffectSpecs> effectSpecs;
    XmlNode textNode;
    XmlNode foregroundNode;
    XmlNode backgroundNode;
    // Ends with '/'.
    std::u16string styleFolder;
    // Zeroed until the first SetTimelineFormat, so that no frame rate applies.
    KX_VIDEO_FORMAT videoFormat{};
    KX_AUDIO_FORMAT audioFormat{};
    LONG preview = 0;

private:
    // RenderText inside the COM boundary.
    HRESULT render(IAMTimeline** ppTimeline, LONG bPreview);
    const TextSettings& recordFor(uint32_t userBit) const;
    bool isTitle() const { return (paramType & KX_TEXT_TITLE) != 0; }
};

// Whether the file exists as a regular file: a folder, a device or a FIFO does
// not. Asked of the name without opening it (namesRegularFile): the name is
// handed on to the host, which opens it, or to a reader that checks the file it
// opens itself.
bool fileExists(const std::u16string& path);
