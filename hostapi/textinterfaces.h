// The text class's COM interfaces, as the host calls them: IKXText (the type
// library's) and IKXText2 (not in the type library), the durations record and
// the parameter-type bits that choose which of the host's settings apply.
#pragma once

#include "hostapi/hostinterfaces.h"
#include "platform/guid.h"

// The editing-services timeline a render hands out; declared by the platform.
struct IAMTimeline;

// Seconds. Of the nine, a title or credits sequence reads only ctIntroDuration
// (its length), ctLogoFadeIn, ctLogoFadeOut and ctIntroDissolveDuration.
struct _KX_TEXT_DURATION {
    float ctIntroStart;
    float ctIntroDuration;
    float ctIntroLogoDuration;
    float ctLogoFadeIn;
    float ctIntroDissolveDuration;
    float ctClosingDuration;
    float ctLogoFadeOut;
    float ctClosingLogoDuration;
    float ctClosingDissolveDuration;
};

// The parameter type word of SetParamType. Each user bit makes the host's own
// setting replace the description's; the background bits are taken in the order
// colour, image, video and the first one set wins.
enum TextParamType : uint32_t {
    KX_TEXT_USER_STRING = 0x1,
    KX_TEXT_USER_FONT = 0x10,
    KX_TEXT_USER_COLOR = 0x100,
    KX_TEXT_USER_BKCOLOR = 0x1000,
    KX_TEXT_USER_IMAGE = 0x2000,
    KX_TEXT_USER_VIDEO = 0x4000,
    // A title (the title description); otherwise credits.
    KX_TEXT_TITLE = 0x10000,
    // The getters read the credits record.
    KX_TEXT_CREDITS = 0x20000,
    // GetDuration reads the host's durations.
    KX_TEXT_USER_DURATIONS = 0x100000,
};
// A word with any of these bits is refused.
constexpr uint32_t kTextParamTypeForeignBits = 0xFFEC8EEE;

struct IKXText : IUnknown {
    virtual HRESULT SetTextDurations(_KX_TEXT_DURATION durations) = 0;
    virtual HRESULT GetInfo(BSTR* pInternalName, BSTR* pLocalName, BSTR* pDescription) = 0;
    virtual HRESULT SetString(BSTR textString) = 0;
    virtual HRESULT GetString(BSTR* pTextString) = 0;
    virtual HRESULT SetFont(BSTR textFont) = 0;
    virtual HRESULT GetFont(BSTR* pTextFont) = 0;
    virtual HRESULT SetColor(ULONG color) = 0;
    virtual HRESULT GetColor(ULONG* pColor) = 0;
    virtual HRESULT SetBkColor(ULONG bkColor) = 0;
    virtual HRESULT GetBkColor(ULONG* pBkColor) = 0;
    virtual HRESULT SetImage(BSTR imageFileName) = 0;
    virtual HRESULT SetVideo(BSTR videoFileName) = 0;
    virtual HRESULT SetParamType(ULONG dwType) = 0;
    virtual HRESULT GetParamType(ULONG* pdwType) = 0;
    virtual HRESULT GetDuration(float* pTextDur) = 0;
    virtual HRESULT ConstructText() = 0;
    virtual HRESULT SetTimelineFormat(KX_VIDEO_FORMAT videoFormat, KX_AUDIO_FORMAT audioFormat) = 0;
    virtual HRESULT RenderText(IAMTimeline** ppTimeline, LONG bPreview) = 0;
};
KX_DEFINE_IID(IKXText, 0xF7B7F728, 0xB92A, 0x4196, 0x91, 0xB8, 0xBE, 0x3A, 0x2F, 0xA4, 0x2C, 0xA5);

struct IKXText2 : IKXText {
    virtual HRESULT SetLocale(LONG locale) = 0;
    virtual HRESULT GetLocale(LONG* pLocale) = 0;
    virtual HRESULT GetLocaleList(LONG* pLocales, UINT* pCount) = 0;
};
KX_DEFINE_IID(IKXText2, 0x45CA8DC3, 0x5317, 0x4A86, 0x85, 0x55, 0x37, 0x88, 0x19, 0xB2, 0xF1, 0xE7);
