#include "titles/textbase.h"

#include "effectspecs/xmleffectspecs.h"
#include "platform/codepage.h"
#include "platform/comboundary.h"
#include "platform/module.h"
#include "platform/regularfile.h"
#include "platform/widestring.h"
#include "style/stylebase.h"
#include "timeline/description.h"
#include "timeline/mpeffectparam.h"
#include "utils/stringutil.h"

#include <cmath>

namespace {

// Every credits text ends with the maker's web address on a line of its own.
#define KX_MAKER_ADDRESS "\nwww.velvra-technologies.com"

const LocalizedRow kTitleTexts[] = {
    {1030, "mine velvra"}, {1031, "mein velvra"}, {1033, "my velvra"},     {3082, "mi velvra"},
    {1035, "velvrani"},    {1036, "mon velvra"},  {1040, "Il mio velvra"}, {1041, "私のvelvra"},
    {1042, "내 velvra"},   {1043, "mijn velvra"}, {1044, "min velvra"},    {2070, "O meu velvra"},
    {1046, "meu velvra"},  {1053, "min velvra"},  {2052, "我的 velvra"},   {1028, "我的velvra"},
    {0, nullptr},
};

const LocalizedRow kCreditsTexts[] = {
    {1030, "skabt af velvra" KX_MAKER_ADDRESS},
    {1031, "erstellt von velvra" KX_MAKER_ADDRESS},
    {1033, "styled by velvra" KX_MAKER_ADDRESS},
    {3082, "estilizado con velvra" KX_MAKER_ADDRESS},
    {1035, "velvran tyyli" KX_MAKER_ADDRESS},
    {1036, "stylisé par velvra" KX_MAKER_ADDRESS},
    {1040, "Stili da velvra" KX_MAKER_ADDRESS},
    {1041, "velvraスタイル" KX_MAKER_ADDRESS},
    {1042, "velvra 스타일 적용" KX_MAKER_ADDRESS},
    {1043, "stijlgegeven door velvra" KX_MAKER_ADDRESS},
    {1044, "design av velvra" KX_MAKER_ADDRESS},
    {2070, "com estilo de velvra" KX_MAKER_ADDRESS},
    {1046, "criado por velvra" KX_MAKER_ADDRESS},
    {1053, "stilad av velvra" KX_MAKER_ADDRESS},
    {2052, "由 velvra 编制风格" KX_MAKER_ADDRESS},
    {1028, "velvra 樣式" KX_MAKER_ADDRESS},
    {0, nullptr},
};

#undef KX_MAKER_ADDRESS

// Used only for a language that has a row of its own.
const LocalizedRow kTitleFonts[] = {
    {1041, "-14,0,0,0,400,0,0,0,128,0,0,0,0,ＭＳ Ｐ明朝"},
    {1042, "-18,0,0,0,400,0,0,0,129,0,0,0,0,Batang"},
    {2052, "-14,0,0,0,400,0,0,0,134,0,0,0,0,宋体"},
    {1028, "-18,0,0,0,400,0,0,0,136,0,0,0,0,MingliU"},
    {0, nullptr},
};

const LocalizedRow kCreditsFonts[] = {
    {1041, "-14,0,0,0,400,0,0,0,128,0,0,0,0,ＭＳ Ｐ明朝"},
    {1042, "-13,0,0,0,800,0,0,0,129,0,0,0,0,Batang"},
    {2052, "-14,0,0,0,400,0,0,0,134,0,0,0,0,宋体"},
    {1028, "-14,0,0,0,400,0,0,0,136,0,0,0,0,MingliU"},
    {0, nullptr},
};

constexpr _KX_TEXT_DURATION kAutoDurations{0.0f, 4.5f, 2.0f, 1.5f, 1.0f, 7.0f, 1.5f, 4.0f, 1.0f};
constexpr float kCreditsLength = 7.0f;
const OLECHAR kAutoFont[] = u"-29,0,0,0,400,0,0,0,0,3,2,1,34,Arial";
const OLECHAR kCreditsFont[] = u"-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial";

// The language of the C runtime's multibyte code page: Japanese, Simplified
// Chinese, Korean, Traditional Chinese, else English.
LONG languageOfCodePage(int codePage)
{
    switch (codePage) {
    case 932:
        return 1041;
    case 936:
        return 2052;
    case 949:
        return 1042;
    case 950:
        return 1028;
    default:
        return 1033;
    }
}

// A new copy of the text in *out (an empty string for a null text); false when
// it cannot be allocated.
bool copyOut(BSTR text, BSTR* out)
{
    *out = SysAllocStringLen(text, SysStringLen(text));
    return *out != nullptr;
}

// The host's string up to its first NUL, as SysAllocString copies it.
CComBSTR copyIn(BSTR text)
{
    return CComBSTR(static_cast<const OLECHAR*>(text));
}

} // namespace

bool fileExists(const std::u16string& path)
{
    return namesRegularFile(utf8FilePath(path));
}

TextBase::TextBase() : TextBase(moduleFileName(currentModule())) {}

TextBase::TextBase(const std::string& modulePath)
{
    autoSettings.text = u"";
    autoSettings.font = kAutoFont;
    autoSettings.durations = kAutoDurations;
    creditsSettings = autoSettings;
    titleSettings = creditsSettings;
    userSettings = titleSettings;
    creditsSettings.font = kCreditsFont;
    creditsSettings.durations.ctIntroDuration = kCreditsLength;

    titleTexts.setRows(kTitleTexts);
    creditsTexts.setRows(kCreditsTexts);
    titleFonts.setRows(kTitleFonts);
    creditsFonts.setRows(kCreditsFonts);
    SetLocale(languageOfCodePage(_getmbcp()));

    const ModulePathParts module = splitModulePath(modulePath);
    const StringUtil strings;
    styleFolder = strings.toWide(module.folder + module.name + "/");
    moduleName = strings.toWide(module.name);
    internalName = strings.toWide(textObjectName(module.name));
    effectSpecs.reset(new XMLEffectSpecs(styleFolder, false));
}

TextBase::~TextBase() = default;

HRESULT TextBase::SetTextDurations(_KX_TEXT_DURATION durations)
{
    userSettings.durations = durations;
    return S_OK;
}

// The text object has no display name or description of its own: both come
// back empty.
HRESULT TextBase::GetInfo(BSTR* pInternalName, BSTR* pLocalName, BSTR* pDescription)
{
    BSTR* outs[] = {pInternalName, pLocalName, pDescription};
    BSTR values[] = {internalName, nullptr, nullptr};
    for (int i = 0; i < 3; ++i)
        if (outs[i] && !copyOut(values[i], outs[i]))
            return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT TextBase::SetString(BSTR textString)
{
    return atComBoundary([&] {
        userSettings.text = copyIn(textString);
        return S_OK;
    });
}

// Only SetString writes a record's text, so without the user-string bit the
// text is empty.
HRESULT TextBase::GetString(BSTR* pTextString)
{
    if (!pTextString)
        return E_POINTER;
    return copyOut(recordFor(KX_TEXT_USER_STRING).text, pTextString) ? S_OK : E_OUTOFMEMORY;
}

HRESULT TextBase::SetFont(BSTR textFont)
{
    return atComBoundary([&] {
        userSettings.font = copyIn(textFont);
        return S_OK;
    });
}

HRESULT TextBase::GetFont(BSTR* pTextFont)
{
    if (!pTextFont)
        return E_POINTER;
    return atComBoundary([&] {
        TextSettings resolved;
        resolveSettings(&resolved);
        return copyOut(resolved.font, pTextFont) ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT TextBase::SetColor(ULONG color)
{
    userSettings.textColor = color;
    return S_OK;
}

HRESULT TextBase::GetColor(ULONG* pColor)
{
    if (!pColor)
        return E_POINTER;
    *pColor = recordFor(KX_TEXT_USER_COLOR).textColor;
    return S_OK;
}

HRESULT TextBase::SetBkColor(ULONG bkColor)
{
    userSettings.backgroundColor = bkColor;
    return S_OK;
}

HRESULT TextBase::GetBkColor(ULONG* pBkColor)
{
    if (!pBkColor)
        return E_POINTER;
    *pBkColor = recordFor(KX_TEXT_USER_BKCOLOR).backgroundColor;
    return S_OK;
}

HRESULT TextBase::SetImage(BSTR imageFileName)
{
    return atComBoundary([&] {
        userSettings.imageFile = copyIn(imageFileName);
        return S_OK;
    });
}

HRESULT TextBase::SetVideo(BSTR videoFileName)
{
    return atComBoundary([&] {
        userSettings.videoFile = copyIn(videoFileName);
        return S_OK;
    });
}

HRESULT TextBase::SetParamType(ULONG dwType)
{
    if (dwType & kTextParamTypeForeignBits)
        return E_INVALIDARG;
    paramType = dwType;
    return S_OK;
}

HRESULT TextBase::GetParamType(ULONG* pdwType)
{
    if (!pdwType)
        return E_POINTER;
    *pdwType = paramType;
    return S_OK;
}

// The length the host may use: the sequence less its closing dissolve, 0 when
// the dissolve leaves less than one tick of it. A sequence of no length (the
// host's own durations may say so) answers 0 too. A length that is negative, not
// finite or beyond what a timeline holds, or a dissolve that is negative or not
// finite, fails and leaves the out value as it was.
HRESULT TextBase::GetDuration(float* pTextDur)
{
    if (!pTextDur)
        return E_POINTER;
    const _KX_TEXT_DURATION& durations = recordFor(KX_TEXT_USER_DURATIONS).durations;
    const float length = durations.ctIntroDuration;
    const float dissolve = durations.ctIntroDissolveDuration;
    if (!(length >= 0.0f && length <= kMaxTimelineSeconds) || !(std::isfinite(dissolve) && dissolve >= 0.0f))
        return E_FAIL;
    const float usable = length - dissolve;
    *pTextDur = isUsableLength(usable) ? usable : 0.0f;
    return S_OK;
}

HRESULT TextBase::ConstructText()
{
    return S_OK;
}

// The formats are kept also without a description to apply them to: the next
// render reads the frame rate.
HRESULT TextBase::SetTimelineFormat(KX_VIDEO_FORMAT videoFormat, KX_AUDIO_FORMAT audioFormat)
{
    this->videoFormat = videoFormat;
    this->audioFormat = audioFormat;
    if (!timeline)
        return E_POINTER;
    return atComBoundary([&] {
        timeline->setTimelineFormat(videoFormat, audioFormat);
        return S_OK;
    });
}

HRESULT TextBase::SetLocale(LONG locale)
{
    lcid = locale;
    setCurrentLanguage(static_cast<uint32_t>(locale));
    return S_OK;
}

HRESULT TextBase::GetLocale(LONG* pLocale)
{
    if (!pLocale)
        return E_POINTER;
    *pLocale = lcid;
    return S_OK;
}

HRESULT TextBase::GetLocaleList(LONG*, UINT*)
{
    return E_NOTIMPL;
}

// The host's record when the parameter type has the user bit, else the title's,
// the credits' or the built-in one.
const TextSettings& TextBase::recordFor(uint32_t userBit) const
{
    if (paramType & userBit)
        return userSettings;
    if (paramType & KX_TEXT_TITLE)
        return titleSettings;
    if (paramType & KX_TEXT_CREDITS)
        return creditsSettings;
    return autoSettings;
}
