// Chooses the transition at every joint of the production by the music.
#pragma once

namespace constr {

class TransitionSelector {};

} // namespace constr
