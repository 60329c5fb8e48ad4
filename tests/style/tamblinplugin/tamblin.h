// The style class of the test plug-in S52601_Tamblin.
#pragma once

#include "platform/guid.h"

inline constexpr CLSID CLSID_TamblinTestStyle{0x3C5B9E40, 0x52A1, 0x4E7D, {0x9B, 0x10, 0x52, 0x60, 0x1A, 0x7B, 0x11, 0x01}};
