#include "tests/style/cadence/cadence.h"

#include "timeline/effectparam.h"

#include <boost/make_shared.hpp>

namespace {

const LocalizedRow kNames[] = {{0x409, "Cadence"}, {0, nullptr}};
const LocalizedRow kDescriptions[] = {
    {0x409, "Cut to the beat: the engine's cut-based road (a test style, not a deliverable)"}, {0, nullptr}};

// Shot lengths in beats, used in turn.
const std::vector<float> kBeatPattern{4, 2, 2, 4, 4, 2, 2, 4};
// By intensity: twice the pattern's length when calm, half of it at full
// intensity.
const std::vector<constr::TransferPoint<float>> kLengthFactors{{0.0f, 2.0f}, {0.5f, 1.0f}, {1.0f, 0.5f}};
// Calm footage plays at 0.8 of its speed.
const std::vector<constr::TransferPoint<float>> kSpeedFactors{{0.0f, 0.8f}, {0.5f, 1.0f}};
// Transitions of 2 beats when calm, half a beat when intense, hard cuts above
// kHardCutIntensity.
const std::vector<constr::TransferPoint<float>> kTransitionBeats{{0.0f, 2.0f}, {0.7f, 0.5f}};
// The footage's first feature wanted: low when calm, high when intense.
const float kFirstFeatureTargets[] = {0.0f, 0.1f, 1.0f, 0.9f};

} // namespace

Cadence::Cadence()
{
    localizedNames.setRows(kNames);
    localizedDescriptions.setRows(kDescriptions);
}

void Cadence::onInitialize()
{
    cutPointSelector->setBeatPattern(kBeatPattern);
    cutPointSelector->setLengthFactors(kLengthFactors);
    cutPointSelector->setSpeedFactors(kSpeedFactors);
    transitionSelector->setTransitions({boost::make_shared<destl::TransParam>(destl::TransParam::FADE),
                                        boost::make_shared<destl::TransParam>(destl::TransParam::WIPE)});
    transitionSelector->setNameCurve({{0.0f, constr::kTransitionName}, {kHardCutIntensity, constr::kCutName}});
    transitionSelector->setLengthCurve(kTransitionBeats);
    mediaSelector->addCurvePoints(kFirstFeatureTargets, 2);
}
