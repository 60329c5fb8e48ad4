/*
 * Maps transition kinds to their names and component class identifiers, and writes each kind's
 * properties onto a timeline node. A TransParam takes its name and identifier text from the kind
 * table when it is built. applyToTimeline passes the build's preview flag down through
 * applyWithDraftFlag to applyProperties, which opens a ParamProperties on the node, writes the
 * style, the kind's own properties and the progress, then commits them all at once. Compositor
 * geometry keys are rescaled from the authored frame to the timeline's output frame whenever that
 * frame size can be read.
 */
#include "timeline/effectparam.h"

#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/hostcomponents.h"

#include <cstdint>

namespace {

// The rows follow the order of TransParam::Kind, so a kind value indexes its own row directly.
struct TransitionKind {
    const char* name;
    // The component's class identifier in the letter case it was registered with.
    const char* clsid;
};

// CUT and TRANSITION have empty identifier text and name no component.
constexpr TransitionKind kTransitionKinds[] = {
    {"CUT", ""},
    {"TRANSITION", ""},
    {"BLINDS", "{00C429C0-0BA9-11d2-A484-00C04F8EFB69}"},
    {"COMPOSITOR", "{BB44391D-6ABD-422f-9E2E-385C9DFF51FC}"},
    {"FADE", "{16B280C5-EE70-11D1-9066-00C04FD9189D}"},
    {"IRIS", "{3F69F351-0379-11D2-A484-00C04F8EFB69}"},
    {"KEY", "{C5B19592-145E-11D3-9F04-006008039E37}"},
    {"PIXELATE", "{4CCEA634-FBE0-11d1-906A-00C04FD9189D}"},
    {"RADIAL_WIPE", "{424B71AF-0695-11D2-A484-00C04F8EFB69}"},
    {"SLIDE", "{810E402F-056B-11D2-A484-00C04F8EFB69}"},
    {"SPIRAL", "{ACA97E00-0C7D-11D2-A484-00C04F8EFB69}"},
    {"STRETCH", "{7658F2A2-0A83-11d2-A484-00C04F8EFB69}"},
    {"WHEEL", "{5AE1DAE0-1461-11D2-A484-00C04F8EFB69}"},
    {"WIPE", "{DE75D012-7A65-11D2-8CEA-00A0C9441E20}"},
    {"ZIGZAG", "{E6E73D20-0C8A-11D2-A484-00C04F8EFB69}"},
    {"BARN", "{C3BDF740-0B58-11d2-A484-00C04F8EFB69}"},
    {"INSET", "{93073C40-0BA5-11D2-A484-00C04F8EFB69}"},
};
// Seventeen rows; the TransParam constructor checks a kind against this count before indexing.
constexpr int kKindCount = static_cast<int>(sizeof(kTransitionKinds) / sizeof(kTransitionKinds[0]));

// The compositor geometry is authored for this frame.
constexpr int kAuthoredWidth = 320;
constexpr int kAuthoredHeight = 240;

// v x actual / authored in the 32-bit result, the quotient truncated toward zero;
// the product is formed in 64 bits so that large keys cannot overflow.
IntKeys scaled(IntKeys keys, int actual, int authored)
{
    // The list is taken by value, so the caller's keys stay unscaled. For example, a key of 160
    // with actual 640 and authored 320 gives 160 * 640 / 320 = 320, and a key of -1 with actual
    // 100 and authored 320 gives -100 / 320, which truncates to 0.
    for (ParamKey<LONG>& key : keys)
        key.value = static_cast<LONG>(static_cast<int64_t>(key.value) * actual / authored);
    return keys;
}

} // namespace

namespace destl {

// Scans the table in order and returns the first row whose identifier text parses to an equal
// identifier.
std::string transitionKindName(REFCLSID clsid)
{
    for (const TransitionKind& kind : kTransitionKinds)
        if (*kind.clsid && textToClsid(kind.clsid) == clsid)
            return kind.name;
    return std::string();
}

EffectParam::EffectParam() = default;

EffectParam::~EffectParam() = default;

// Copies through the protected copy constructor. Each subclass overrides this, so a copy keeps its
// most-derived class.
std::unique_ptr<EffectParam> EffectParam::clone() const
{
    return std::unique_ptr<EffectParam>(new EffectParam(*this));
}

HRESULT EffectParam::applyProperties(IAMTimeline*, IAMTimelineObj*, bool)
{
    return E_NOTIMPL;
}

HRESULT EffectParam::applyToTimeline(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                                     const RenderSettings& settings)
{
    // The parent node is passed along unchanged.
    return applyWithDraftFlag(timeline, parent, node, settings.preview);
}

HRESULT EffectParam::applyWithDraftFlag(IAMTimeline* timeline, IAMTimelineObj*, IAMTimelineObj* node, bool draft)
{
    // The parent is dropped at this step; only the node receives properties.
    return applyProperties(timeline, node, draft);
}

// The base schedules nothing and leaves clips untouched.
void EffectParam::scheduleSoundFX(std::vector<SrcClip>&, float, float, float) const {}

TransParam::TransParam(int kind) : kind_(kind)
{
    // Set before the range check, so even a kind outside the table counts as a transition.
    transition = true;
    // An out-of-range kind keeps the default name and empty identifier text. It is still stored in
    // kind_, so later writes fall to the default cases and write only the progress.
    if (kind < 0 || kind >= kKindCount)
        return;
    name = kTransitionKinds[kind].name;
    // For CUT and TRANSITION this widens empty text, leaving getClsid empty.
    clsidText = widenBytes(kTransitionKinds[kind].clsid);
}

std::unique_ptr<EffectParam> TransParam::clone() const
{
    return std::unique_ptr<EffectParam>(new TransParam(*this));
}

HRESULT TransParam::applyProperties(IAMTimeline* timeline, IAMTimelineObj* node, bool)
{
    // Property writes are gathered here and take effect only at the commit below.
    ParamProperties properties(node);
    applyStyle(properties);
    applyKindProperties(timeline, properties);
    // Every kind writes Progress from its keys, with 0.0 as the default argument.
    writeKeyedFloat(properties, hostfx::kProgress, progressKeys, 0.0f);
    properties.commit();
    // Succeeds even when the kind wrote nothing beyond the progress.
    return S_OK;
}

void TransParam::applyStyle(ParamProperties& properties)
{
    // Only four kinds have a style property; each writes it under its own name with its own
    // default.
    switch (kind_) {
    case IRIS:
        writeKeyedString(properties, u"irisStyle", styleKeys, u"PLUS");
        break;
    case RADIAL_WIPE:
        writeKeyedString(properties, u"wipeStyle", styleKeys, u"CLOCK");
        break;
    case SLIDE:
        writeKeyedString(properties, u"slideStyle", styleKeys, u"HIDE");
        break;
    case STRETCH:
        writeKeyedString(properties, u"stretchStyle", styleKeys, u"SPIN");
        break;
    default:
        break;
    }
}

void TransParam::applyKindProperties(IAMTimeline* timeline, ParamProperties& properties)
{
    switch (kind_) {
    case BLINDS:
        writeKeyedInt(properties, u"Bands", bandsKeys, 10);
        break;
    case COMPOSITOR:
        applyCompositorGeometry(timeline, properties);
        break;
    case FADE:
        writeKeyedFloat(properties, u"Overlap", overlapKeys, 1.0f);
        break;
    case KEY:
        // The key settings are written as single values, not from keyframe lists. RGB is written
        // only when keyType_ is 0, using the colour set through setKeyColor (0xFFFFFF unless
        // changed).
        properties.beginInt(u"KeyType", keyType_);
        if (keyType_ == 0)
            properties.beginInt(u"RGB", keyColor_);
        properties.beginFloat(hostfx::kProgress, 1.0f);
        break;
    case PIXELATE:
        writeKeyedInt(properties, u"MaxSquare", maxSquareKeys, 50);
        break;
    case SLIDE:
        // Shares the "Bands" property and the bandsKeys list with BLINDS, but its default argument
        // is 1 rather than 10.
        writeKeyedInt(properties, u"Bands", bandsKeys, 1);
        break;
    case SPIRAL:
    // SPIRAL falls through, so both kinds write a 16 by 16 default grid.
    case ZIGZAG:
        writeKeyedInt(properties, u"GridSizeX", gridSizeXKeys, 16);
        writeKeyedInt(properties, u"GridSizeY", gridSizeYKeys, 16);
        break;
    case WHEEL:
        writeKeyedInt(properties, u"Spokes", spokesKeys, 4);
        break;
    default:
        break;
    }
}

void TransParam::applyCompositorGeometry(IAMTimeline* timeline, ParamProperties& properties)
{
    int frameWidth = 0;
    int frameHeight = 0;
    // When the output frame size cannot be read, all four lists are written exactly as authored.
    bool scale = SUCCEEDED(getOutputFrameSize(timeline, &frameWidth, &frameHeight));
    // Height and OffsetY scale with the frame height, and Width and OffsetX with the width. With a
    // 640 x 480 output, a Width key of 160 becomes 320 and an OffsetY key of 60 becomes 120.
    writeKeyedInt(properties, u"Height", scale ? scaled(heightKeys, frameHeight, kAuthoredHeight) : heightKeys, 0);
    writeKeyedInt(properties, u"Width", scale ? scaled(widthKeys, frameWidth, kAuthoredWidth) : widthKeys, 0);
    writeKeyedInt(properties, u"OffsetX", scale ? scaled(offsetXKeys, frameWidth, kAuthoredWidth) : offsetXKeys, 0);
    writeKeyedInt(properties, u"OffsetY", scale ? scaled(offsetYKeys, frameHeight, kAuthoredHeight) : offsetYKeys,
                  0);
}

} // namespace destl
