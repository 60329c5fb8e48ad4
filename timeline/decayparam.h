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
    DecayParam();
    DecayParam(const DecayParam&) = default;
    DecayParam& operator=(const DecayParam&) = default;

    bool scaleByStrength_ = false;
    float length_ = 1.0f;
    bool envelopeFlag_ = false;
    float peakFraction_ = 0.0f;

private:
    FloatKeys levelKeys_;
    FloatKeys strengthKeys_;
};

} // namespace destl
