/*
 * Builds and fills the multi-property effect description. The constructors choose the transition
 * flag and which time properties are written, and init names the component and resets the range to
 * the whole span. Each setter stores a value by name in its kind's map, while children, tables and
 * mappings accumulate. scheduleSoundFX walks the effect and its children recursively, and
 * makeMultiEffect gives a shared multi-effect with its type set.
 */
#include "timeline/mpeffectparam.h"

#include "platform/codepage.h"
#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/hostcomponents.h"
#include "timeline/soundfx.h"

#include <boost/make_shared.hpp>

#include <utility>

namespace destl {

FileEffectParam::FileEffectParam() = default;

FileEffectParam::~FileEffectParam() = default;

void FileEffectParam::writeFilePath(const std::u16string& propertyName, ParamProperties& properties) const
{
    if (filePath.Length() != 0)
        properties.beginString(propertyName, filePath);
}

} // namespace destl

MPEffectParam::MPEffectParam(REFCLSID classId)
{
    init(classId, false, false, false, false);
}

MPEffectParam::MPEffectParam(REFCLSID classId, int kind)
{
    // Only TimedEffect and TimedTransition write Progress and Duration, and only the two
    // transition kinds set the flag; any other value, inside the enum or not, gives neither. No
    // constructor turns on the progress step.
    bool timed = kind == TimedEffect || kind == TimedTransition;
    bool transition = kind == TimedTransition || kind == PlainTransition;
    init(classId, transition, timed, false, timed);
}

MPEffectParam::MPEffectParam(REFCLSID classId, bool transition, bool progress, bool duration)
{
    init(classId, transition, progress, false, duration);
}

MPEffectParam::MPEffectParam(const MPEffectParam& other) = default;

MPEffectParam::MPEffectParam(MPEffectParam&& other) noexcept = default;

MPEffectParam& MPEffectParam::operator=(const MPEffectParam& other) = default;

MPEffectParam::~MPEffectParam() = default;

void MPEffectParam::init(REFCLSID classId, bool asTransition, bool progress, bool progressStep, bool duration)
{
    clsid_ = classId;
    // The wide form in clsidText is what applyToTimeline writes onto the node and what
    // writeChildren parses back into a class identifier.
    name = clsidToText(classId);
    clsidText = codePageToWide(CP_ACP, name);
    transition = asTransition;
    rangeStart_ = 0.0;
    rangeEnd_ = 1.0;
    writeProgress_ = progress;
    writeProgressStep_ = progressStep;
    writeDuration_ = duration;
}

std::unique_ptr<destl::EffectParam> MPEffectParam::clone() const
{
    return std::unique_ptr<EffectParam>(new MPEffectParam(*this));
}

void MPEffectParam::setLong(const std::string& propertyName, LONG value)
{
    longParams_[propertyName] = value;
}

void MPEffectParam::setFloat(const std::string& propertyName, float value)
{
    floatParams_[propertyName] = value;
}

void MPEffectParam::setDouble(const std::string& propertyName, double value)
{
    doubleParams_[propertyName] = value;
}

void MPEffectParam::setString(const std::string& propertyName, const std::string& text)
{
    stringParams_[propertyName] = CComBSTR(codePageToWide(CP_ACP, text));
}

void MPEffectParam::setString(const std::string& propertyName, const std::u16string& text)
{
    stringParams_[propertyName] = CComBSTR(text);
}

void MPEffectParam::addKeyframeTable(const KeyframeTable& table)
{
    keyframeTables_.push_back(table);
}

void MPEffectParam::addChild(const MPEffectParam& child)
{
    children_.push_back(child);
}

void MPEffectParam::addChild(MPEffectParam&& child)
{
    children_.push_back(std::move(child));
}

void MPEffectParam::addMappings(const Mappings& newMappings)
{
    mappings_.insert(newMappings.begin(), newMappings.end());
}

ValueMapping MPEffectParam::getMapping(const std::string& propertyName) const
{
    auto found = mappings_.find(propertyName);
    return found == mappings_.end() ? ValueMapping() : found->second;
}

void MPEffectParam::setRange(double start, double end)
{
    rangeStart_ = start;
    rangeEnd_ = end;
}

void MPEffectParam::setSoundFX(boost::shared_ptr<SoundFX> sounds)
{
    soundFX_ = std::move(sounds);
}

void MPEffectParam::scheduleSoundFX(std::vector<destl::SrcClip>& clips, float t0, float t1, float limit) const
{
    if (soundFX_) {
        // The span is worked out in double before narrowing. Example: t0 = 10, t1 = 14 and a range
        // of 0.25..0.75 give a span of 4, so this effect's clips go over 11..13.
        double span = static_cast<double>(t1) - t0;
        soundFX_->placeClips(clips, static_cast<float>(t0 + span * rangeStart_),
                            static_cast<float>(t0 + span * rangeEnd_), limit);
    }
    // Children get the whole t0..t1 rather than this effect's range, as writeChildren inserts them
    // over the node's full span.
    for (const MPEffectParam& child : children_)
        child.scheduleSoundFX(clips, t0, t1, limit);
}

boost::shared_ptr<MPEffectParam> makeMultiEffect(int effectType)
{
    auto effect = boost::make_shared<MPEffectParam>(CLSID_MultiEffect);
    // The property name is converted to the narrow form that the long map is keyed by.
    effect->setLong(narrowUnits(hostfx::kEffectType), effectType);
    return effect;
}
