// Effect and transition parameters: which component a node of the timeline
// names, whether it is a transition, and how it writes its own properties.
#pragma once

#include "platform/des.h"
#include "timeline/outputgroups.h"
#include "timeline/paramproperties.h"

#include <memory>
#include <string>
#include <vector>

namespace destl {

class SrcClip;

// The base of every effect and transition parameter. Writing goes through three
// overridable steps, so that a kind can take over at the level it needs:
// applyToTimeline (with the parent node and the build settings) calls
// applyWithDraftFlag (parent and draft flag) calls applyProperties (the node).
class EffectParam {
public:
    EffectParam();
    virtual ~EffectParam();

    // A copy of the whole object, of its own class, that the caller owns.
    virtual std::unique_ptr<EffectParam> clone() const;
    // Writes the component's properties onto the node. The base has none to
    // write and answers E_NOTIMPL.
    virtual HRESULT applyProperties(IAMTimeline* timeline, IAMTimelineObj* node, bool draft);
    // The draft flag is the build's preview flag.
    virtual HRESULT applyToTimeline(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                                    const RenderSettings& settings);
    virtual HRESULT applyWithDraftFlag(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                                       bool draft);

    // Appends the audio clips of the sound effects the effect carries over its
    // span t0..t1; none runs past limit. Most kinds carry none.
    virtual void scheduleSoundFX(std::vector<SrcClip>& clips, float t0, float t1, float limit) const;

    bool isTransition() const { return transition; }
    // The component's class identifier as braced registry text; empty when the
    // node names no component.
    const std::u16string& getClsid() const { return clsidText; }
    const std::string& getName() const { return name; }

protected:
    EffectParam(const EffectParam&) = default;
    EffectParam(EffectParam&&) noexcept = default;
    EffectParam& operator=(const EffectParam&) = default;

    std::u16string clsidText;
    bool transition = false;
    std::string name = "NONE";
    // Carried along by copies for the kinds that place themselves in time.
    TimeRange range{-1.0, -1.0};
};

// A transition of one of seventeen kinds, each bound to one transition component
// (or to none).
class TransParam final : public EffectParam {
public:
    enum Kind {
        CUT,
        TRANSITION,
        BLINDS,
        COMPOSITOR,
        FADE,
        IRIS,
        KEY,
        PIXELATE,
        RADIAL_WIPE,
        SLIDE,
        SPIRAL,
        STRETCH,
        WHEEL,
        WIPE,
        ZIGZAG,
        BARN,
        INSET,
    };

    // A kind outside the table leaves the object nameless and without component.
    explicit TransParam(int kind);

    std::unique_ptr<EffectParam> clone() const override;
    // Writes the kind's properties and answers S_OK whatever the writes gave.
    HRESULT applyProperties(IAMTimeline* timeline, IAMTimelineObj* node, bool draft) override;

    void setKeyType(int type) { keyType_ = type; }
    void setKeyColor(int color) { keyColor_ = color; }

    // Keyframes of the kind's properties; the compositor geometry is authored
    // for a 320 x 240 frame.
    IntKeys heightKeys;
    IntKeys widthKeys;
    IntKeys offsetXKeys;
    IntKeys offsetYKeys;
    StringKeys styleKeys;
    // Written as the integer property "Bands".
    IntKeys bandsKeys;
    FloatKeys overlapKeys;
    IntKeys maxSquareKeys;
    IntKeys spokesKeys;
    IntKeys gridSizeXKeys;
    IntKeys gridSizeYKeys;
    FloatKeys progressKeys;

private:
    void applyStyle(ParamProperties& properties);
    void applyKindProperties(IAMTimeline* timeline, ParamProperties& properties);
    void applyCompositorGeometry(IAMTimeline* timeline, ParamProperties& properties);

    int kind_;
    int keyType_ = 0;
    int keyColor_ = 0xFFFFFF;
};

// The name of the transition kind whose component the class identifier names
// ("FADE"); empty when no kind has that component.
std::string transitionKindName(REFCLSID clsid);

} // namespace destl
