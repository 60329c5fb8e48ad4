// The property setter that CoCreateInstance gives for CLSID_PropertySetter: the
// keyed values of a component's properties, kept as deep copies in the order
// they were added. Names are read up to their terminating NUL. Values may be
// empty, 32-bit integers, floats, doubles, booleans or strings, each keyed as a
// jump or an interpolation; anything else fails and adds nothing.
#pragma once

#include "platform/des.h"

// The creator of CLSID_PropertySetter objects.
HRESULT createPropertySetter(IUnknown* outer, REFIID riid, void** object);
