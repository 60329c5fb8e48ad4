// Checks a timeline's structure, reading it through its interfaces only:
// - every clip, effect and transition stops after it starts (a node of no
//   length is a problem: it plays nothing, and a player may refuse it);
// - a clip's media does not stop before it starts (equal media times, as a
//   colour source has, are fine);
// - the clips of one track do not overlap (one may start where another stops);
// - every effect and transition lies within its parent's span, its times being
//   relative to the parent: within [0, the parent's length]. A clip's length is
//   its stop minus its start; a group, composition or track spans from 0 to
//   its latest content (timelinemodel.h). Under a parent of no length the
//   parent's own problem is reported instead;
// - every number a property takes is finite: a player has no picture for "nan"
//   or "inf".
// Each problem is one line naming the node by its path, such as
// "group 0/composite 0/track 1/clip 3: stops at 2 s, not after its start at 2.5 s"
// or "group 0/track 0/effect 1: LayoutX0 at 0 s is nan".
#pragma once

#include "platform/des.h"

#include <string>
#include <string_view>
#include <vector>

// Fills `problems` (empty for a sound timeline); a failing read gives its HRESULT.
HRESULT checkTimeline(IAMTimeline* timeline, std::vector<std::string>& problems);

// Whether the text of a number property reads whole as a finite number, as the
// check judges it: text it cannot read, text left over after the number, and
// a number out of a double's range ("1e999", "1e-999") are none.
bool readsAsFiniteNumber(std::string_view text);
