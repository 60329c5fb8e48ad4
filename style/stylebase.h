// The base of every style object: the IKXStyle requests (all but Initialize),
// the host references, the duration range and the production description.
//
// Threads: every request comes on the host's thread. The only other thread is
// the progress timer's, which runs while ConstructVelvra or
// ProcessVelvraTimeLine runs and is gone before they return; it reads the
// advised sink under the progress lock and calls the sink's Fire outside it, so
// the sink must take calls from a thread of its own and must not wait for the
// host's thread inside Fire.
#pragma once

#include "hostapi/hostrefs.h"
#include "hostapi/styleinterfaces.h"
#include "hostapi/userprefflags.h"
#include "platform/bstr.h"
#include "platform/comobject.h"
#include "platform/comptr.h"
#include "style/constructioncontext.h"
#include "style/localizedtext.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace destl {
class TimeLine;
}

class StyleBase : public IKXStyle, public IKXMakeStat {
public:
    using ComInterfaces = InterfaceList<IKXStyle, IKXMakeStat>;

    HRESULT UpdateStyleData(IKXAppInfo* pAppInfo) override;
    HRESULT GetDurations(float* pMinDur, float* pMaxDur, float* pDefaultDur) override;
    HRESULT ConstructVelvra(IKXAppInfo* pAppInfo, IAMTimeline* pTimeline) override;
    HRESULT SetTimelineFormat(KX_VIDEO_FORMAT videoFormat, KX_AUDIO_FORMAT audioFormat) override;
    HRESULT ProcessVelvraTimeLine(IKXAppInfo* pAppInfo, IAMTimeline** ppTimeline, LONG* pPreview) override;
    HRESULT GetPostMakeStatus(_KX_VELVRA_MAKE_STATUS* pKXStat) override;
    HRESULT SetLocale(ULONG locale) override;
    HRESULT GetLocale(ULONG* pLocale) override;
    HRESULT GetLocaleList(ULONG* pLocales, UINT* pCount) override;
    HRESULT GetStyleDetails(UINT* pStyleID, BSTR* pInternalName, BSTR* pLocName, BSTR* pLocDesc, BSTR* pIconPath,
                            BSTR* pSampleVelvraPath) override;
    HRESULT GetDefaultText(BSTR* pTitleIntName, BSTR* pCreditsIntName) override;
    HRESULT GetCapabilities(ULONG* pCapabilities) override;
    HRESULT GetCapabilityParam(_KX_STYLE_CAPABILITY capability, double* pParam1, double* pParam2) override;
    HRESULT GetDataDllVersion(LONG* pVersion) override;
    HRESULT GetShuffle(double* pShuffle) override;
    HRESULT Advise(IKXStyleEvent* sink, ULONG* dwCookie) override;
    HRESULT UnAdvise(ULONG dwCookie) override;
    HRESULT CancelConstruction() override;

    // The progress timer's callback; the user value is the style.
    static void onProgressTimer(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);

protected:
    static constexpr float kMinDuration = 5.0f;
    static constexpr float kMaxDuration = 59999.0f;

    StyleBase();
    virtual ~StyleBase();

    // Fetches the host's data processors, seeds the random generator and hands
    // the production's length to the music data processor.
    virtual HRESULT prepareConstruction(IKXAppInfo* appInfo);
    virtual void applyShuffle(float level) = 0;
    virtual void computeDurationRange(IKXAppInfo* appInfo, float* min, float* max, float* defaultLength) = 0;
    // Failures are exceptions.
    virtual void constructProduction(const style::ConstructionContext& context, uint32_t* status,
                                     destl::TimeLine* description) = 0;

    HRESULT readUserPrefs();
    HRESULT updateDurations();

    // A query of the host's: its own failure, or E_NOINTERFACE when it succeeded
    // without an object.
    template <class Interface>
    static HRESULT queryHost(IUnknown* object, CComPtr<Interface>& out)
    {
        const HRESULT hr = object->QueryInterface(uuidof<Interface>(), reinterpret_cast<void**>(&out));
        return SUCCEEDED(hr) && !out ? E_NOINTERFACE : hr;
    }

    int dataDllVersion = 1;
    uint32_t capabilities = KX_STYLE_CAN_RANDOMIZE | KX_STYLE_CAN_USE_ALL_SHOTS | KX_STYLE_CAN_DO_SMART_JOIN |
                            KX_STYLE_CAN_SCALE_MUSIC | KX_STYLE_CAN_INTERLEAVE_IMAGES | KX_STYLE_CAN_REPEAT_VIDPIX |
                            KX_STYLE_CAN_REPEAT_MUSIC;
    CComBSTR titleTextName;
    CComBSTR creditsTextName;
    CComBSTR internalName;
    // The last shuffle level a construction used above 0.
    double shuffleLevel = 0.0;
    LocalizedText localizedNames;
    LocalizedText localizedDescriptions;
    float defaultDuration = 0.0f;
    float minDuration = kMinDuration;
    float maxDuration = kMaxDuration;
    // The host's seed modulo 1000.
    uint32_t randomSeed = 0;
    std::unique_ptr<destl::TimeLine> timeLine;
    // Kept without a reference: used only inside the requests that pass it.
    IKXAppInfo* appInfo = nullptr;
    MusicDataRef musicData;
    VideoDataRef videoData;
    UserPrefFlags prefFlags = 0;
    // One reference held; changed only under the progress lock.
    std::atomic<IKXStyleEvent*> eventSink{nullptr};
    // _KX_VELVRA_MAKE_STATUS bits of the last construction.
    uint32_t makeStatus = 0;
    // The module's folder and name, then '/'.
    std::u16string styleFolder;

private:
    struct ModulePath {
        // With its trailing '/'.
        std::string folder;
        // Without the extension.
        std::string name;
    };
    static ModulePath modulePath();

    HRESULT adoptDataProcessors(IKXMediaData* mediaData);
    void seedRandomGenerator(UINT hostSeed);
    float productionLength(IUserPrefs* prefs);
    void handLengthToMusic(float length);

    HRESULT styleDetails(UINT* pStyleID, BSTR* pInternalName, BSTR* pLocName, BSTR* pLocDesc, BSTR* pIconPath,
                         BSTR* pSampleVelvraPath) const;
    HRESULT buildProduction();
    HRESULT writeTimeline(IAMTimeline** out, bool preview);
    // Runs the work under the progress timer, then fires the final event.
    HRESULT runWithProgressTimer(const std::function<HRESULT()>& work);
    CComPtr<IKXStyleEvent> advisedSink() const;
    static void notify(IKXStyleEvent* sink, LONG progress, LONG total) noexcept;
    // Gives the sink held before, whose reference the caller takes over.
    IKXStyleEvent* exchangeSink(IKXStyleEvent* sink);
};

// The name of a module's text object, for title and credits alike: the module
// name with its first letter replaced by 'T', then "Text" (S52606_Orrisdale gives
// T52606_OrrisdaleText).
std::string textObjectName(const std::string& moduleName);
