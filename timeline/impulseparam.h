// Effects placed at one instant, such as on a music peak: an impulse carries a
// magnitude and a length, and the light flash is the impulse that draws a flash
// of random size, place and colour through the host's multi-purpose picture
// effect.
#pragma once

#include "timeline/effectparam.h"

namespace destl {

class ImpulseParam : public EffectParam {
public:
    ImpulseParam();
    ~ImpulseParam() override;

    std::unique_ptr<EffectParam> clone() const override;

    virtual double getValue() const { return value; }
    virtual void setValue(double newValue) { value = newValue; }
    // Seconds.
    virtual float getLength() const { return length; }
    virtual void setLength(float newLength) { length = newLength; }

protected:
    ImpulseParam(const ImpulseParam&) = default;
    ImpulseParam& operator=(const ImpulseParam&) = default;

    double value = 100.0;
    float length = 0.2f;
};

// The flash is drawn anew from the C runtime generator at construction and at
// every write, so each placement of one template flashes differently, and a
// production repeats for a given generator state.
class FlashParam final : public ImpulseParam {
public:
    FlashParam();

    std::unique_ptr<EffectParam> clone() const override;
    // Draws a new flash, then writes its size (times the multiplier), place and,
    // when enabled, colour, each from its keyframe list when that has keys.
    HRESULT applyProperties(IAMTimeline* timeline, IAMTimelineObj* node, bool draft) override;

    void setColorEnabled(bool enabled) { colorEnabled_ = enabled; }
    void setSizeMultiplier(double multiplier) { sizeMultiplier_ = multiplier; }
    // Size in [1, 2), place in [0.125, 0.875) each way, and one of five colours
    // (blue, green, cyan, red, magenta) with equal chances; 54 values of the C
    // runtime generator.
    void randomize();

    float getSize() const { return size_; }
    float getPosX() const { return posX_; }
    float getPosY() const { return posY_; }
    int getColor() const { return color_; }
    double getSizeMultiplier() const { return sizeMultiplier_; }
    bool isColorEnabled() const { return colorEnabled_; }

    // Keys that replace the drawn values; the size keys serve width and height.
    FloatKeys sizeKeys;
    FloatKeys posXKeys;
    FloatKeys posYKeys;
    IntKeys colorKeys;

private:
    float size_ = 0.0f;
    float posX_ = 0.0f;
    float posY_ = 0.0f;
    int color_ = 0;
    double sizeMultiplier_ = 1.0;
    bool colorEnabled_ = false;
};

} // namespace destl
