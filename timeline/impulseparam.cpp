/*
 * Builds the light-flash impulse and writes it onto a node of the host's multi-purpose picture
 * effect. Construction sets the impulse value, the component identifier and the name, then draws a
 * first flash. Every applyProperties call draws again, multiplies the size, and writes each
 * property from its keyframe list when that list has keys, otherwise from the drawn value. The
 * colour is written only when it is enabled.
 */
#include "timeline/impulseparam.h"

#include "timeline/hostcomponents.h"
#include "timeline/randompool.h"

namespace {

constexpr double kFlashValue = 3.5;
// Written values the keyframe lists are compared with.
constexpr float kDefaultSize = 1.0f;
constexpr float kDefaultPosition = 0.5f;
constexpr LONG kDefaultColor = 0xFFFFFF;

// Bits of the colour choice 1 to 5: red, green, blue.
int colorOfChoice(int choice)
{
    int value = 0;
    if (choice & 4)
        value += 0xFF0000;
    if (choice & 2)
        value += 0x00FF00;
    if (choice & 1)
        value += 0x0000FF;
    return value;
}

// The keyed values when the list has keys, else the drawn value.
void writeFloat(destl::ParamProperties& properties, const char16_t* name, const FloatKeys& keys, float defaultValue,
                float drawn)
{
    if (!destl::writeKeyedFloat(properties, name, keys, defaultValue))
        properties.beginFloat(name, drawn);
}

} // namespace

namespace destl {

ImpulseParam::ImpulseParam() = default;

ImpulseParam::~ImpulseParam() = default;

std::unique_ptr<EffectParam> ImpulseParam::clone() const
{
    return std::unique_ptr<EffectParam>(new ImpulseParam(*this));
}

FlashParam::FlashParam()
{
    value = kFlashValue;
    clsidText = hostfx::kMultiEffectClsid;
    name = "FLASH";
    randomize();
}

std::unique_ptr<EffectParam> FlashParam::clone() const
{
    return std::unique_ptr<EffectParam>(new FlashParam(*this));
}

void FlashParam::randomize()
{
    RandomPool pool;
    // A draw in [0, 1) plus one puts the size in [1, 2).
    size_ = static_cast<float>(pool.next() + 1.0);
    posX_ = static_cast<float>(pool.next() * 0.75 + 0.125);
    posY_ = static_cast<float>(pool.next() * 0.75 + 0.125);
    // The draw times -5 lies in (-5, 0] and truncates toward zero to k in -4..0, so 1 - k is a
    // colour choice from 1 to 5. For example, a draw of 0.5 gives -2.5, so k is -2, the choice is
    // 3 and the colour is 0x00FFFF.
    int k = static_cast<int>(pool.next() * -5.0);
    color_ = colorOfChoice(1 - k);
}

HRESULT FlashParam::applyProperties(IAMTimeline*, IAMTimelineObj* node, bool)
{
    // Drawing afresh before multiplying keeps the multiplier from compounding over repeated writes
    // of one object.
    randomize();
    size_ = static_cast<float>(size_ * sizeMultiplier_);
    ParamProperties properties(node);
    writeFloat(properties, hostfx::kFlashWidth, sizeKeys, kDefaultSize, size_);
    // Width and height use the same keys and the same drawn size.
    writeFloat(properties, hostfx::kFlashHeight, sizeKeys, kDefaultSize, size_);
    writeFloat(properties, hostfx::kFlashXPos, posXKeys, kDefaultPosition, posX_);
    writeFloat(properties, hostfx::kFlashYPos, posYKeys, kDefaultPosition, posY_);
    // When colour is disabled, no FlashColor property is written at all.
    if (colorEnabled_ && !writeKeyedInt(properties, hostfx::kFlashColor, colorKeys, kDefaultColor))
        properties.beginInt(hostfx::kFlashColor, color_);
    properties.commit();
    return S_OK;
}

} // namespace destl
