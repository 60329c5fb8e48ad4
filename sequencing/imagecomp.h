// The pan-and-zoom compositor for pictures.
#pragma once

namespace effects {

class ImageComp {};

} // namespace effects
