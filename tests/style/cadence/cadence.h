// Cadence: a style that keeps the generic stages, so that a production runs
// the engine's cut-based road: cuts at the music's cut candidates, shorter
// shots and shorter transitions where the music is intense, slower footage
// and long fades where it is calm, footage whose first feature follows the
// intensity. It is a style for the tests and the demo, not a deliverable.
#pragma once

#include "platform/guid.h"
#include "style/genericstyle.h"

inline constexpr CLSID CLSID_CadenceStyle{0x7D3A51C0, 0x5269, 0x4F99, {0x8C, 0x2E, 0x52, 0x69, 0x9C, 0xAD, 0xE0, 0x01}};
inline constexpr CLSID CLSID_CadenceText{0x7D3A51C1, 0x5269, 0x4F99, {0x8C, 0x2E, 0x52, 0x69, 0x9C, 0xAD, 0xE0, 0x02}};
inline constexpr GUID LIBID_Cadence{0x7D3A51C2, 0x5269, 0x4F99, {0x8C, 0x2E, 0x52, 0x69, 0x9C, 0xAD, 0xE0, 0x03}};

class Cadence : public style::GenericStyle {
public:
    // The music intensity from which the joints are hard cuts.
    static constexpr float kHardCutIntensity = 0.75f;

    Cadence();

protected:
    // Hands the style's pattern, curves and transitions to the selectors
    // that Initialize has just made.
    void onInitialize() override;
};
