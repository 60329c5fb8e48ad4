// One title or credits sequence rendered as the host application renders it:
// the style's text class created through the registry and driven in the
// host's call order:
//   SetLocale, SetParamType, the setters the request gives (SetString,
//   SetFont, SetColor, SetBkColor, SetImage, SetVideo), SetTimelineFormat,
//   RenderText, GetDuration;
// then the object is let go and the modules that may unload are unloaded.
// SetTimelineFormat before the first render is expected to answer E_POINTER
// (the object keeps the format for the render); it ends nothing.
#pragma once

#include "host/makejob.h"
#include "host/stylecatalog.h"
#include "hostapi/hostinterfaces.h"

#include <functional>
#include <optional>
#include <string>

struct TitleRequest {
    CLSID textClass = GUID_NULL;
    bool credits = false;
    std::optional<std::string> text;
    // A LOGFONT in its text form.
    std::optional<std::string> font;
    // 0xRRGGBB.
    std::optional<ULONG> color;
    // 0xAARRGGBB; or a picture or video file.
    std::optional<ULONG> backgroundColor;
    std::optional<std::string> image;
    std::optional<std::string> video;
    LONG locale = 0x409;
    bool preview = false;
    float frameRate = 29.97f;

    // The parameter type the request implies: title or credits, and a user
    // bit for each setting it gives.
    ULONG paramType() const;
    KX_VIDEO_FORMAT videoFormat() const;
};

struct RenderedTitle {
    std::vector<HostCall> calls;
    // The call that ended the job early; empty when it ran through. A render
    // with nothing to show (S_FALSE) ends it too.
    std::optional<HostCall> failure;
    // GetInfo's internal name, GetDuration.
    std::string internalName;
    float duration = 0;

    bool succeeded() const { return !failure; }
};

// The text class of a registered style: "<module>.<class>Text" in the registry.
// A StyleLookupError when the registry has none.
CLSID findTextClass(const FoundStyle& style);

// `useTimeline` sees the rendered timeline while the text object still lives.
RenderedTitle renderTitle(const TitleRequest& request, const std::function<void(IAMTimeline*)>& useTimeline);
