/*
 * Drives one style object through the host's call sequence and records every call through step,
 * which stops the sequence at the first failing call or once a cancellation has been asked for.
 * cancel may come from another thread. It sets an atomic flag and, under styleLock_, calls
 * CancelConstruction on the style that adopt published; drive withdraws that pointer before the
 * style is released. run ends the job by unloading unused modules and then tearing the host down.
 */
#include "host/makejob.h"

#include "hostapi/styleinterfaces.h"
#include "platform/combase.h"
#include "platform/comptr.h"

// preview_ is a LONG because ProcessVelvraTimeLine takes the flag through a LONG pointer.
MakeJob::MakeJob(Project project, REFCLSID style, bool preview)
    : host_(std::move(project)), clsid_(style), preview_(preview ? 1 : 0)
{
}

void MakeJob::cancel()
{
    // Set before taking the lock, so any step that begins afterwards records E_ABORT, even when no
    // style is adopted yet.
    cancelRequested_ = true;
    std::lock_guard<std::mutex> guard(styleLock_);
    if (style_)
        style_->CancelConstruction();
}

void MakeJob::adopt(IKXStyle* style)
{
    std::lock_guard<std::mutex> guard(styleLock_);
    style_ = style;
}

bool MakeJob::step(MadeProduction& made, const char* name, const std::function<HRESULT()>& call)
{
    // A skipped call becomes the failure but is not added to calls, since it was never made.
    if (cancelRequested_) {
        made.failure = HostCall{name, E_ABORT};
        return false;
    }
    currentCall_ = name;
    const HRESULT result = call();
    made.calls.push_back({name, result});
    if (FAILED(result))
        made.failure = made.calls.back();
    return SUCCEEDED(result);
}

MadeProduction MakeJob::run(const std::function<void(IAMTimeline* timeline)>& useTimeline)
{
    MadeProduction made;
    drive(made, useTimeline);
    made.cancelRequested = cancelRequested_;
    // Only an unloaded module hands back what it holds for its lifetime.
    CoFreeUnusedLibraries();
    made.accounting = host_.teardown();
    return made;
}

void MakeJob::drive(MadeProduction& made, const std::function<void(IAMTimeline*)>& useTimeline)
{
    CComPtr<IKXStyle> style;
    if (!step(made, "CoCreateInstance", [&] {
            return CoCreateInstance(clsid_, nullptr, CLSCTX_INPROC_SERVER, IID_IKXStyle,
                                    reinterpret_cast<void**>(&style));
        }))
        return;
    adopt(style);
    ULONG cookie = 0;
    // When prepare fails, the sink was never advised, so UnAdvise is skipped.
    const bool advised = prepare(made, style, cookie);
    if (advised && construct(made, style))
        write(made, style, useTimeline);
    // Not a step: the sink is let go also after a failure or a cancellation.
    if (advised)
        made.calls.push_back({"IKXStyle::UnAdvise", style->UnAdvise(cookie)});
    // Withdrawn before the CComPtr releases the style at the end of this scope, so cancel never
    // calls through a released object.
    adopt(nullptr);
}

bool MakeJob::prepare(MadeProduction& made, IKXStyle* style, ULONG& cookie)
{
    IKXAppInfo* appInfo = host_.appInfo();
    // && stops at the first step that returns false; GetDurations writes straight into made.
    return step(made, "IKXStyle::Initialize", [&] { return style->Initialize(); }) &&
           step(made, "IKXStyle::UpdateStyleData", [&] { return style->UpdateStyleData(appInfo); }) &&
           step(made, "IKXStyle::GetDurations",
                [&] { return style->GetDurations(&made.minLength, &made.maxLength, &made.defaultLength); }) &&
           step(made, "IKXStyle::Advise", [&] { return style->Advise(host_.eventSink(), &cookie); });
}

bool MakeJob::construct(MadeProduction& made, IKXStyle* style)
{
    if (!step(made, kConstructCall, [&] { return style->ConstructVelvra(host_.appInfo(), nullptr); }))
        return false;
    // S_FALSE: the construction was cancelled.
    if (made.calls.back().result == S_FALSE) {
        made.failure = made.calls.back();
        return false;
    }
    _KX_VELVRA_MAKE_STATUS status{};
    if (!step(made, "IKXStyle::GetPostMakeStatus", [&] { return style->GetPostMakeStatus(&status); }))
        return false;
    made.makeStatus = static_cast<uint32_t>(status);
    CComQIPtr<IKXMakeStat> statistics(style);
    // A style without IKXMakeStat is recorded as an E_NOINTERFACE failure, which also keeps the
    // GetMakeStat calls below from running on a null pointer.
    if (!step(made, "IKXStyle::QueryInterface(IKXMakeStat)", [&] { return statistics ? S_OK : E_NOINTERFACE; }))
        return false;
    // GetMakeStat answers E_FAIL also after writing its value: the host reads
    // the value whatever the result.
    made.calls.push_back({"IKXMakeStat::GetMakeStat(1)", statistics->GetMakeStat(1, &made.effectCount, nullptr)});
    made.calls.push_back(
        {"IKXMakeStat::GetMakeStat(2)", statistics->GetMakeStat(2, &made.transitionCount, nullptr)});
    return true;
}

void MakeJob::write(MadeProduction& made, IKXStyle* style, const std::function<void(IAMTimeline*)>& useTimeline)
{
    const Project& project = host_.project();
    if (!step(made, "IKXStyle::SetTimelineFormat",
              [&] { return style->SetTimelineFormat(project.video, project.audio); }))
        return;
    CComPtr<IAMTimeline> timeline;
    // A copy, because the style receives a pointer and may write through it; preview_ stays as it
    // was constructed.
    LONG preview = preview_;
    if (!step(made, "IKXStyle::ProcessVelvraTimeLine",
              [&] { return style->ProcessVelvraTimeLine(host_.appInfo(), &timeline, &preview); }))
        return;
    // The timeline CComPtr is released on return, before drive releases the style.
    useTimeline(timeline);
}
