// A drawing of a rendered title or credits sequence on a time axis, as SVG:
// bars for the background, the text, the foreground and the effects over it,
// and the audio clip; below them the text's opacity, character height and
// reveal (the share of its characters shown) over time.
#pragma once

#include "host/titleoutline.h"

#include <string>

std::string drawTitle(const TitleOutline& outline, const std::string& title, const std::string& subtitle);
