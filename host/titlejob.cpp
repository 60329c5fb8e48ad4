/*
 * Creates a style's text object through COM, drives it in the host's call order, and records each
 * call and its result in a RenderedTitle. drive stops at the first failing step and stores that
 * call as the failure. A render that returns S_FALSE also stops it, while an E_POINTER from
 * SetTimelineFormat is let through. renderTitle runs drive and then asks COM to unload unused
 * modules, after drive's smart pointers have gone out of scope. findTextClass resolves the text
 * class from the registry's program identifier.
 */
#include "host/titlejob.h"

#include "hostapi/textinterfaces.h"
#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/registry.h"
#include "platform/widestring.h"

#include <cstring>

namespace {

constexpr ULONG kVideoWidth = 720;
constexpr ULONG kVideoHeight = 480;
constexpr ULONG kPixelDepth = 24;
constexpr KX_AUDIO_FORMAT kAudioFormat{44100, 2, 16};

// Runs the call, records its result; false when the job ends here.
bool step(RenderedTitle& rendered, const char* name, HRESULT result, bool endsOnFalse = false)
{
    // Logs every call, including successful ones. With endsOnFalse set, S_FALSE also ends the job;
    // only RenderText passes it.
    rendered.calls.push_back({name, result});
    if (FAILED(result) || (endsOnFalse && result == S_FALSE)) {
        rendered.failure = rendered.calls.back();
        return false;
    }
    return true;
}

bool setString(RenderedTitle& rendered, IKXText* text, const char* name, const std::optional<std::string>& value,
               HRESULT (IKXText::*setter)(BSTR))
{
    // An absent value makes no call and logs nothing. A given value is converted from UTF-8 to a
    // BSTR for the setter.
    return !value || step(rendered, name, (text->*setter)(CComBSTR(utf8ToWide(*value))));
}

void drive(const TitleRequest& request, RenderedTitle& rendered, const std::function<void(IAMTimeline*)>& useTimeline)
{
    CComPtr<IKXText2> text;
    if (!step(rendered, "CoCreateInstance",
              CoCreateInstance(request.textClass, nullptr, CLSCTX_INPROC_SERVER, IID_IKXText2,
                               reinterpret_cast<void**>(&text))))
        return;
    CComBSTR internalName;
    // The || chain runs the setters in host order and stops at the first one that fails. The
    // optional colors are set only when the request gives them.
    if (!step(rendered, "IKXText::GetInfo", text->GetInfo(&internalName, nullptr, nullptr)) ||
        !step(rendered, "IKXText2::SetLocale", text->SetLocale(request.locale)) ||
        !step(rendered, "IKXText::SetParamType", text->SetParamType(request.paramType())) ||
        !setString(rendered, text, "IKXText::SetString", request.text, &IKXText::SetString) ||
        !setString(rendered, text, "IKXText::SetFont", request.font, &IKXText::SetFont) ||
        (request.color && !step(rendered, "IKXText::SetColor", text->SetColor(*request.color))) ||
        (request.backgroundColor &&
         !step(rendered, "IKXText::SetBkColor", text->SetBkColor(*request.backgroundColor))) ||
        !setString(rendered, text, "IKXText::SetImage", request.image, &IKXText::SetImage) ||
        !setString(rendered, text, "IKXText::SetVideo", request.video, &IKXText::SetVideo))
        return;
    rendered.internalName = wideToUtf8(internalName.str());
    // Before the first render the object has no timeline to apply the format
    // to and says so; it keeps the format for the render all the same.
    const HRESULT formatted = text->SetTimelineFormat(request.videoFormat(), kAudioFormat);
    rendered.calls.push_back({"IKXText::SetTimelineFormat", formatted});
    // E_POINTER is recorded but allowed through; any other failure ends the job, as in step.
    if (FAILED(formatted) && formatted != E_POINTER) {
        rendered.failure = rendered.calls.back();
        return;
    }
    CComPtr<IAMTimeline> timeline;
    // A preview render passes 1 and a full render passes 0.
    if (!step(rendered, "IKXText::RenderText", text->RenderText(&timeline, request.preview ? 1 : 0), true) ||
        !step(rendered, "IKXText::GetDuration", text->GetDuration(&rendered.duration)))
        return;
    // Runs while the text object and the timeline are still held, before both go out of scope at
    // the end of drive.
    useTimeline(timeline);
}

} // namespace

ULONG TitleRequest::paramType() const
{
    // For example, credits with text and a color given yield KX_TEXT_CREDITS | KX_TEXT_USER_STRING
    // | KX_TEXT_USER_COLOR.
    ULONG type = credits ? KX_TEXT_CREDITS : KX_TEXT_TITLE;
    if (text)
        type |= KX_TEXT_USER_STRING;
    if (font)
        type |= KX_TEXT_USER_FONT;
    if (color)
        type |= KX_TEXT_USER_COLOR;
    if (backgroundColor)
        type |= KX_TEXT_USER_BKCOLOR;
    if (image)
        type |= KX_TEXT_USER_IMAGE;
    if (video)
        type |= KX_TEXT_USER_VIDEO;
    return type;
}

KX_VIDEO_FORMAT TitleRequest::videoFormat() const
{
    KX_VIDEO_FORMAT format{};
    // Only the frame rate comes from the request; the size is fixed at 720×480 and the depth at 24
    // bits.
    format.frameRate = frameRate;
    format.pixelDepth = kPixelDepth;
    format.width = kVideoWidth;
    format.height = kVideoHeight;
    return format;
}

CLSID findTextClass(const FoundStyle& style)
{
    // For module S52608_Fennick and class Fennick, this reads the default value of
    // S52608_Fennick.FennickText\CLSID.
    const std::string progId = style.module + "." + style.styleClass + "Text";
    HKEY key = nullptr;
    char text[64] = {};
    DWORD size = sizeof text;
    DWORD type = REG_NONE;
    CLSID clsid = GUID_NULL;
    const bool found =
        RegOpenKeyExA(HKEY_CLASSES_ROOT, (progId + "\\CLSID").c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS &&
        RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
        type == REG_SZ;
    if (key)
        RegCloseKey(key);
    // The buffer starts zeroed and is bounded with strnlen, so an unterminated value still gives a
    // finite string. A missing key, a value that is not a string or a GUID that does not parse all
    // throw.
    if (!found || FAILED(CLSIDFromString(utf8ToWide(std::string(text, strnlen(text, sizeof text))).c_str(), &clsid)))
        throw StyleLookupError("the registry has no text class " + progId);
    return clsid;
}

RenderedTitle renderTitle(const TitleRequest& request, const std::function<void(IAMTimeline*)>& useTimeline)
{
    RenderedTitle rendered;
    drive(request, rendered, useTimeline);
    // Only an unloaded module hands back what it holds for its lifetime.
    CoFreeUnusedLibraries();
    return rendered;
}
