// The plug-in's own COM interfaces, as the host calls them.
#pragma once

#include "hostapi/hostinterfaces.h"
#include "platform/guid.h"

// The editing-services timeline the style builds; declared by the platform.
struct IAMTimeline;

struct IKXStyle : IUnknown {
    virtual HRESULT Initialize() = 0;
    virtual HRESULT UpdateStyleData(IKXAppInfo* pAppInfo) = 0;
    virtual HRESULT GetDurations(float* pMinDur, float* pMaxDur, float* pDefaultDur) = 0;
    virtual HRESULT ConstructVelvra(IKXAppInfo* pAppInfo, IAMTimeline* pTimeline) = 0;
    virtual HRESULT SetTimelineFormat(KX_VIDEO_FORMAT videoFormat, KX_AUDIO_FORMAT audioFormat) = 0;
    virtual HRESULT ProcessVelvraTimeLine(IKXAppInfo* pAppInfo, IAMTimeline** ppTimeline, LONG* pPreview) = 0;
    virtual HRESULT GetPostMakeStatus(_KX_VELVRA_MAKE_STATUS* pKXStat) = 0;
    virtual HRESULT SetLocale(ULONG locale) = 0;
    virtual HRESULT GetLocale(ULONG* pLocale) = 0;
    virtual HRESULT GetLocaleList(ULONG* pLocales, UINT* pCount) = 0;
    virtual HRESULT GetStyleDetails(UINT* pStyleID, BSTR* pInternalName, BSTR* pLocName, BSTR* pLocDesc,
                                    BSTR* pIconPath, BSTR* pSampleVelvraPath) = 0;
    virtual HRESULT GetDefaultText(BSTR* pTitleIntName, BSTR* pCreditsIntName) = 0;
    virtual HRESULT GetCapabilities(ULONG* pCapabilities) = 0;
    virtual HRESULT GetCapabilityParam(_KX_STYLE_CAPABILITY capability, double* pParam1, double* pParam2) = 0;
    virtual HRESULT GetDataDllVersion(LONG* pVersion) = 0;
    virtual HRESULT GetShuffle(double* pShuffle) = 0;
    virtual HRESULT Advise(IKXStyleEvent* sink, ULONG* dwCookie) = 0;
    virtual HRESULT UnAdvise(ULONG dwCookie) = 0;
    virtual HRESULT CancelConstruction() = 0;
};
KX_DEFINE_IID(IKXStyle, 0x28122E12, 0x6C9A, 0x46DF, 0xBE, 0x10, 0x94, 0x0E, 0x21, 0xA1, 0x22, 0x37);

// Statistics of the last construction. Kind 1: effects, kind 2: transitions,
// written into *value; no kind writes *other.
struct IKXMakeStat : IUnknown {
    virtual HRESULT GetMakeStat(LONG kind, double* value, double* other) = 0;
};
KX_DEFINE_IID(IKXMakeStat, 0xF19E331C, 0x8097, 0x4049, 0x94, 0xD1, 0x6F, 0x97, 0x3A, 0x89, 0xDA, 0x4B);

// Implemented by the style class of every deliverable; the host finds the
// styles through it.
inline constexpr CATID CATID_VelvraStyles{
    0x390F9E99, 0x171D, 0x4A3B, {0xA1, 0x85, 0xA0, 0xE4, 0x95, 0xBA, 0x86, 0xD0}};
// Implemented by the text class of every deliverable; only the text class's
// registration script names it, nothing registers it as a category.
inline constexpr CATID CATID_VelvraTexts{
    0xFD8ABB6D, 0xB549, 0x4A66, {0x94, 0xA9, 0x3C, 0x36, 0x0C, 0xD7, 0x04, 0x90}};
