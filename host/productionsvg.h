// A drawing of a production on a time axis, for a person to take in at a
// glance: a row per video track with its clips (videos, pictures, colours),
// the transitions by kind and the hard cuts, the clips' playback rates, the
// effects over the whole production and on clips, the sound and music clips,
// and the project's music sections with the music's intensity; with a legend
// and time ticks. SVG 1.1, self-contained.
#pragma once

#include "host/productionoutline.h"
#include "host/project.h"

#include <string>

// `title` and `subtitle` head the drawing (the style and the project, what the
// production holds).
std::string drawProduction(const ProductionOutline& outline, const Music& music, const std::string& title,
                           const std::string& subtitle);

// Text made safe inside an SVG element or attribute.
std::string svgEscaped(const std::string& text);
