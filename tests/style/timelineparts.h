// Timeline objects for the style tests, made and read in a source of their own.
#pragma once

#include "style/genericstyle.h"

#include <functional>
#include <string>

boost::shared_ptr<destl::EffectParam> fadeTransition();
// The platform's blur under the name; the outline shows it so.
boost::shared_ptr<destl::EffectParam> namedEffect(const std::string& name);
// A multi-property transition, or effect, that carries one sound effect: the
// file in the folder, over the effect's whole span.
boost::shared_ptr<destl::EffectParam> withSoundEffect(bool transition, const std::u16string& folder,
                                                      const std::u16string& file);

// One line a composition, track, clip and effect of the description, children
// indented by two spaces:
// video kind=- effects=1
//   effect 0-12 GRAIN
//   track kind=1
//     clip "a.mp4" kind=2 0-5 media=2-7 order=0 user=3 rate=1
//     clip "Color" kind=1 5-10 media=0-5 order=1 user=2 rate=1 colour=0
//       effect 5-10 PAN
//     effect 4-5 FADE
// audio kind=5 effects=0
//   track kind=2
//     clip "Song" kind=4 0-30 media=0-30 order=0 user=7 rate=1 envelope=0,0,26,30 level=1
std::string describe(const destl::TimeLine& description);
// Lets `build` fill a new description and describes it.
std::string describeBuilt(const std::function<void(destl::TimeLine* description)>& build);
