// An effect that rises to a music peak and decays after it: the decaying
// compositor clones it for every peak and keys its level and strength there.
#pragma once

#include "timeline/effectparam.h"

namespace destl {

// Only kinds derived from it are made; each clones itself as its own kind.
class DecayParam : public EffectParam {
public:
    ~DecayParam() override;

    std::unique_ptr<EffectParam> clone() const override = 0;

    // Each keys a value in [0, 1] at `time` seconds into the effect and ignores
    // any other value; a key at time 0 replaces the list.
    void setStrengthKey(float value, float time, bool interpolate);
    void addLevelKey(float value, float time, bool interpolate);

    // The peak level is the peak's strength rather than 1.
    bool scaleByStrength() const { return scaleByStrength_; }
    // Seconds.
    float length() const { return length_; }
    // Whether the level glides into the peak and out of it.
    bool envelopeFlag() const { return envelopeFlag_; }
    // The share of the length before the peak.
    float peakFraction() const { return peakFraction_; }

    const FloatKeys& levelKeys() const { return levelKeys_; }
    const FloatKeys& strengthKeys() const { return strengthKeys_; }

protected:
    // The shape of the kind: its length in seconds, the share of it before the
    // peak, whether the peak level is the peak's strength, whether the level
    // glides.
    DecayParam(float length, float peakFraction, bool scaleByStrength, bool envelopeFlag);
    DecayParam(const DecayParam&) = default;
    DecayParam& operator=(const DecayParam&) = default;

private:
    bool scaleByStrength_;
    float length_;
    bool envelopeFlag_;
    float peakFraction_;
    FloatKeys levelKeys_;
    FloatKeys strengthKeys_;
};

} // namespace destl
