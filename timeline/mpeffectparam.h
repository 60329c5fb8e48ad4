// The engine's general effect description: one effect or transition component
// named by its class identifier, with named properties of four value kinds,
// animated properties, value mappings that turn frame fractions into pixels,
// further effects inserted beside it, the share of its node's span it covers,
// three time properties it may write, and the sound effects it may carry.
#pragma once

#include "platform/bstr.h"
#include "platform/guid.h"
#include "timeline/description.h"
#include "timeline/effectparam.h"
#include "timeline/keyframetable.h"
#include "timeline/valuemapping.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

class SoundFX;

namespace destl {

// An effect parameter with a picture file: the picture effect's source picture.
class FileEffectParam : public EffectParam {
public:
    ~FileEffectParam() override;

    void setFilePath(const std::u16string& path) { filePath = path; }
    const CComBSTR& getFilePath() const { return filePath; }

protected:
    FileEffectParam();
    FileEffectParam(const FileEffectParam&) = default;
    FileEffectParam(FileEffectParam&&) noexcept = default;
    FileEffectParam& operator=(const FileEffectParam&) = default;

    // Begins a string property with the path; an empty path writes nothing.
    void writeFilePath(const std::u16string& propertyName, ParamProperties& properties) const;

    CComBSTR filePath;
};

// A new effect node of the component under the parent (a track or a
// composition), after the parent's other effects, over start..stop seconds
// relative to the parent; the node goes to *out when out is given. A node that
// cannot be made, named, timed or inserted gives that call's failure.
HRESULT insertTimelineEffect(IAMTimeline* timeline, IAMTimelineObj* parent, double start, double stop,
                             REFCLSID clsid, IAMTimelineObj** out);

// The composition at or below `composition` that holds the layer as one of its
// own layers; empty when none does.
CComPtr<IAMTimelineComp> findParentComposition(IAMTimelineComp* composition, IAMTimelineObj* layer);

} // namespace destl

class MPEffectParam : public destl::FileEffectParam {
public:
    // Construction kinds.
    enum Kind {
        // Both write "Progress" and "Duration".
        TimedEffect = 0,
        TimedTransition = 1,
        // Neither writes them.
        PlainEffect = 2,
        PlainTransition = 3,
    };

    using LongParams = std::map<std::string, LONG>;
    using FloatParams = std::map<std::string, float>;
    using DoubleParams = std::map<std::string, double>;
    using StringParams = std::map<std::string, CComBSTR>;
    using Mappings = std::map<std::string, ValueMapping>;

    // A plain effect.
    explicit MPEffectParam(REFCLSID classId);
    // A kind outside the four makes a plain effect.
    MPEffectParam(REFCLSID classId, int kind);
    MPEffectParam(REFCLSID classId, bool transition, bool progress, bool duration);
    // Deep: maps, tables, children and mappings are copied; the sound effects
    // are shared with the source.
    MPEffectParam(const MPEffectParam& other);
    // Takes the maps, tables, children and mappings over.
    MPEffectParam(MPEffectParam&& other) noexcept;
    MPEffectParam& operator=(const MPEffectParam& other);
    ~MPEffectParam() override;

    // Names the component and sets the kind and the three time switches; the
    // range goes back to the whole span.
    void init(REFCLSID classId, bool asTransition, bool progress, bool progressStep, bool duration);

    std::unique_ptr<EffectParam> clone() const override;
    // Writes the effect onto its node and inserts and writes its children; see
    // mpeffectwriter.cpp. S_OK unless the node or its span cannot be read.
    HRESULT applyToTimeline(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                            const RenderSettings& settings) override;

    // Each replaces the value under the name in its own kind's map; a name set
    // through two kinds is written in both. Narrow texts are converted through
    // the process code page.
    void setLong(const std::string& name, LONG value);
    void setFloat(const std::string& name, float value);
    void setDouble(const std::string& name, double value);
    void setString(const std::string& name, const std::string& text);
    void setString(const std::string& name, const std::u16string& text);

    // Each stores a copy.
    void addKeyframeTable(const KeyframeTable& table);
    void addChild(const MPEffectParam& child);
    // Takes the child over: a tree of nested children is built without copying
    // it at every level.
    void addChild(MPEffectParam&& child);
    // Names already mapped keep their mapping.
    void addMappings(const Mappings& newMappings);
    // The mapping of a float or double property or column, or the mapping that
    // passes values unchanged.
    ValueMapping getMapping(const std::string& name) const;
    // The share of its node's span that the effect covers, as fractions of that
    // span; taken as given.
    void setRange(double start, double end);

    // Replaces the sound effects (an empty pointer removes them).
    void setSoundFX(boost::shared_ptr<SoundFX> sounds);
    // Appends the sound-effect clips of this effect over its range of t0..t1,
    // then those of its children over the whole of t0..t1; none runs past limit.
    void scheduleSoundFX(std::vector<destl::SrcClip>& clips, float t0, float t1, float limit) const override;

    // The output frame duration of the timeline's first group, in seconds;
    // false when that group has no video format.
    static bool getFrameDuration(IAMTimeline* timeline, float* seconds);

    const CLSID& getClassId() const { return clsid_; }
    const LongParams& getLongParams() const { return longParams_; }
    const FloatParams& getFloatParams() const { return floatParams_; }
    const DoubleParams& getDoubleParams() const { return doubleParams_; }
    const StringParams& getStringParams() const { return stringParams_; }
    const std::vector<KeyframeTable>& getKeyframeTables() const { return keyframeTables_; }
    const std::vector<MPEffectParam>& getChildren() const { return children_; }
    const Mappings& getMappings() const { return mappings_; }
    double getRangeStart() const { return rangeStart_; }
    double getRangeEnd() const { return rangeEnd_; }
    bool writesProgress() const { return writeProgress_; }
    bool writesProgressStep() const { return writeProgressStep_; }
    bool writesDuration() const { return writeDuration_; }
    const boost::shared_ptr<SoundFX>& getSoundFX() const { return soundFX_; }

private:
    // Inserts each child as an effect over start..stop of the parent (for a
    // transition, of the composition holding its track) and writes it there.
    void writeChildren(IAMTimeline* timeline, IAMTimelineObj* parent, double start, double stop,
                       const RenderSettings& settings);

    LongParams longParams_;
    FloatParams floatParams_;
    DoubleParams doubleParams_;
    StringParams stringParams_;
    std::vector<KeyframeTable> keyframeTables_;
    std::vector<MPEffectParam> children_;
    double rangeStart_ = 0.0;
    double rangeEnd_ = 1.0;
    Mappings mappings_;
    bool writeProgress_ = false;
    bool writeProgressStep_ = false;
    bool writeDuration_ = false;
    // Shared by the copies of the effect.
    boost::shared_ptr<SoundFX> soundFX_;
    CLSID clsid_ = GUID_NULL;
};

// The host's multi-purpose picture effect of the type ("EffectType", one of
// hostfx::MultiEffectType).
boost::shared_ptr<MPEffectParam> makeMultiEffect(int effectType);
