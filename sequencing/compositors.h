// Compositors: each places its kind of effect on a finished sequence of
// segments.
#pragma once

namespace effects {

class FlatComp {};
class DecayComp {};
class OneOffComp {};
class GlobalComp {};

} // namespace effects
