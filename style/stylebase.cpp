/*
 * Carries out the style's construction and timeline requests and sends the host progress events
 * while they run. ConstructVelvra refreshes the style data, prepares the construction and builds a
 * fresh description into timeLine. ProcessVelvraTimeLine then writes that description out as the
 * host's timeline, so it needs a successful construction before it. Both run their work under a
 * periodic multimedia timer whose callback reads the shared progress state and the advised sink
 * under the progress lock. Both end with one final event.
 */
#include "style/stylebase.h"

#include "platform/comboundary.h"
#include "platform/mmtimer.h"
#include "platform/module.h"
#include "timeline/description.h"
#include "utils/errors.h"
#include "utils/progress.h"
#include "utils/stringutil.h"

namespace {

// The progress timer fires about once a second, within half a second.
constexpr UINT kProgressPeriodMs = 1000;
constexpr UINT kProgressResolutionMs = 500;
// Only one sink is held, so every Advise hands out this same cookie.
constexpr ULONG kSinkCookie = 1;

} // namespace

StyleBase::ModulePath StyleBase::modulePath()
{
    const ModulePathParts parts = splitModulePath(moduleFileName(currentModule()));
    return {parts.folder, parts.name};
}

std::string textObjectName(const std::string& moduleName)
{
    // The empty check keeps substr(1) from throwing. A one-letter name gives "TText".
    return moduleName.empty() ? "" : "T" + moduleName.substr(1) + "Text";
}

StyleBase::StyleBase()
{
    const ModulePath module = modulePath();
    const StringUtil strings;
    // A module S52606_Orrisdale in folder F/ gives F/S52606_Orrisdale/. Title and credits share
    // one text object name.
    styleFolder = strings.toWide(module.folder + module.name + "/");
    internalName = strings.toWide(module.name);
    titleTextName = strings.toWide(textObjectName(module.name));
    creditsTextName = titleTextName;
}

StyleBase::~StyleBase()
{
    // Drops the reference Advise took, if a sink is still advised.
    if (IKXStyleEvent* sink = exchangeSink(nullptr))
        sink->Release();
}

HRESULT StyleBase::UpdateStyleData(IKXAppInfo* pAppInfo)
{
    if (!pAppInfo)
        return E_POINTER;
    return atComBoundary([&] {
        // The host's info is kept for the later requests that use it. The results of the rereading
        // and the recomputing do not change the S_OK returned.
        appInfo = pAppInfo;
        readUserPrefs();
        updateDurations();
        return S_OK;
    });
}

HRESULT StyleBase::GetDurations(float* pMinDur, float* pMaxDur, float* pDefaultDur)
{
    // Each out pointer may be null; only the given ones are written.
    if (pMinDur)
        *pMinDur = minDuration;
    if (pMaxDur)
        *pMaxDur = maxDuration;
    if (pDefaultDur)
        *pDefaultDur = defaultDuration;
    return S_OK;
}

// The timeline argument is not used: the production goes to the host through
// ProcessVelvraTimeLine.
HRESULT StyleBase::ConstructVelvra(IKXAppInfo* pAppInfo, IAMTimeline*)
{
    if (!pAppInfo)
        return E_POINTER;
    return atComBoundary([&] {
        // The previous description goes first. A failed preparation therefore leaves no
        // description, and SetTimelineFormat and ProcessVelvraTimeLine then return E_POINTER.
        timeLine.reset();
        // Comes before the preparation, so the duration range that productionLength clamps the
        // user's length to is the current one.
        UpdateStyleData(pAppInfo);
        const HRESULT prepared = prepareConstruction(pAppInfo);
        if (FAILED(prepared))
            return prepared;
        timeLine = std::make_unique<destl::TimeLine>();
        return runWithProgressTimer([this] { return buildProduction(); });
    });
}

// A failed or cancelled construction leaves its partial description held.
HRESULT StyleBase::buildProduction()
{
    try {
        // makeStatus receives the construction's status bits, which GetPostMakeStatus reports
        // afterwards.
        constructProduction({appInfo, musicData, videoData, prefFlags}, &makeStatus, timeLine.get());
        return S_OK;
    } catch (...) {
        return resultOfFailure(E_UNEXPECTED);
    }
}

HRESULT StyleBase::SetTimelineFormat(KX_VIDEO_FORMAT videoFormat, KX_AUDIO_FORMAT audioFormat)
{
    // Before any successful construction there is no description to format.
    if (!timeLine)
        return E_POINTER;
    return atComBoundary([&] {
        timeLine->setTimelineFormat(videoFormat, audioFormat);
        return S_OK;
    });
}

HRESULT StyleBase::ProcessVelvraTimeLine(IKXAppInfo* pAppInfo, IAMTimeline** ppTimeline, LONG* pPreview)
{
    // The caller's timeline is released and cleared before the argument checks. Even a request
    // refused with E_POINTER leaves *ppTimeline null.
    if (ppTimeline && *ppTimeline) {
        (*ppTimeline)->Release();
        *ppTimeline = nullptr;
    }
    if (!pAppInfo || !ppTimeline || !pPreview || !timeLine)
        return E_POINTER;
    return atComBoundary([&] {
        UpdateStyleData(pAppInfo);
        // Read here, so the work captures a plain bool rather than the host's pointer.
        const bool preview = *pPreview != 0;
        return runWithProgressTimer([this, ppTimeline, preview] { return writeTimeline(ppTimeline, preview); });
    });
}

HRESULT StyleBase::writeTimeline(IAMTimeline** out, bool preview)
{
    try {
        // Whatever the writer reports, the host gets the timeline it made.
        timeLine->buildDES(out, preview);
        // A writer that returns without a timeline gives E_FAIL.
        return *out ? S_OK : E_FAIL;
    } catch (...) {
        // A failed request hands out no timeline.
        if (*out)
            (*out)->Release();
        *out = nullptr;
        return E_UNEXPECTED;
    }
}

HRESULT StyleBase::runWithProgressTimer(const std::function<HRESULT()>& work)
{
    // With TIME_KILL_SYNCHRONOUS, timeKillEvent waits for a running callback. If the timer cannot
    // be made (0), the work runs without periodic events.
    const MMRESULT timer = timeSetEvent(kProgressPeriodMs, kProgressResolutionMs, onProgressTimer,
                                        reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    const HRESULT outcome = work();
    // Every progress-lock scope of the work has closed: the kill cannot wait on
    // a callback that waits for the lock.
    if (timer)
        timeKillEvent(timer);
    // Only S_OK counts as finished. S_FALSE or any failure reports 0 of 0.
    const LONG last = outcome == S_OK ? 100 : 0;
    // The sink is taken with its own reference under the lock and fired outside it.
    notify(advisedSink(), last, last);
    return outcome;
}

// The event tells the host how far the request is; a sink that fails to take
// it changes nothing of the request, and nothing it throws may end the
// progress timer's thread.
void StyleBase::notify(IKXStyleEvent* sink, LONG progress, LONG total) noexcept
{
    if (!sink)
        return;
    try {
        sink->Fire(progress, total);
    } catch (...) {
    }
}

void StyleBase::onProgressTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    const StyleBase* style = reinterpret_cast<const StyleBase*>(user);
    // An unlocked first look that skips the lock when no sink is advised.
    if (!style || !style->eventSink.load())
        return;
    CComPtr<IKXStyleEvent> sink;
    int progress = 0;
    int total = 0;
    {
        // The sink's reference and the progress are taken together under the lock. An UnAdvise
        // then cannot release the sink between reading and firing.
        ProgressLock lock;
        sink = style->eventSink.load();
        progress = lock.state().progress;
        total = lock.state().total;
    }
    notify(sink, progress, total);
}

CComPtr<IKXStyleEvent> StyleBase::advisedSink() const
{
    ProgressLock lock;
    return CComPtr<IKXStyleEvent>(eventSink.load());
}

IKXStyleEvent* StyleBase::exchangeSink(IKXStyleEvent* sink)
{
    ProgressLock lock;
    // Under the lock, so the timer callback never copies a sink whose reference is being handed
    // over.
    return eventSink.exchange(sink);
}

HRESULT StyleBase::GetPostMakeStatus(_KX_VELVRA_MAKE_STATUS* pKXStat)
{
    if (!pKXStat)
        return E_POINTER;
    *pKXStat = static_cast<_KX_VELVRA_MAKE_STATUS>(makeStatus);
    return S_OK;
}

HRESULT StyleBase::Advise(IKXStyleEvent* sink, ULONG* dwCookie)
{
    if (!dwCookie)
        return E_POINTER;
    // The new reference is taken before the old one is released, so advising the same sink again
    // never drops its count to zero.
    if (sink)
        sink->AddRef();
    if (IKXStyleEvent* previous = exchangeSink(sink))
        previous->Release();
    *dwCookie = kSinkCookie;
    return S_OK;
}

HRESULT StyleBase::UnAdvise(ULONG dwCookie)
{
    // Any other cookie is ignored, yet the request still succeeds.
    if (dwCookie != kSinkCookie)
        return S_OK;
    if (IKXStyleEvent* previous = exchangeSink(nullptr))
        previous->Release();
    return S_OK;
}

HRESULT StyleBase::CancelConstruction()
{
    ProgressLock lock;
    // Only sets the flag in the shared progress state. The request itself does not stop running
    // work.
    lock.state().cancel = true;
    return S_OK;
}
