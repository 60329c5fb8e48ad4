// The dynamic programme that places footage under the music segments, and the
// error that ends a construction when its score tables find no disk space.
#pragma once

#include "utils/errors.h"
