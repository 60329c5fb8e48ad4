// A readable text of a timeline for tests to compare against, read through the
// interfaces only, in the walk's order (timelinewalk.h), one node per line,
// indented by two spaces per level:
//
//   timeline fps=25
//     group fps=25 preview=0 buffering=30 media=video/RGB24 720x576x24 frame=400000
//       composite user=4
//         track
//           clip 0-40000000 user=3 media="a.avi" 0-20000000
//             effect 0-40000000 priority=10000 clsid={AA478751-468A-41AB-9D97-263B6580FE8C}
//               param EffectType = i4 17 at 0
//               param SloMoFactor = r8 2 at 0
//           transition 30000000-40000000 swap
//             param Progress = r8 0 at 0, r8 1 linear 10000000
//
// Times are 100-ns units as stored. Clips, effects and transitions show their
// times; a user id, sub-object or dispatch id shows only when it is not 0 or
// null; "setter (no properties)" marks an attached setter that holds nothing.
// A key shows "at" for a jump and "linear" for an interpolation to its value.
#pragma once

#include "platform/des.h"

#include <string>

// The text, or "unreadable timeline: 0x........" with the HRESULT of the first failing call.
std::string dumpTimeline(IAMTimeline* timeline);
