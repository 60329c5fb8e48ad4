// Chooses the production's cut points against the music.
#pragma once

namespace constr {

class CutPointSelector {};

} // namespace constr
