// A compact outline of a timeline for the timeline tests, read through the
// platform's walk: one line a node, children indented by two spaces, times in
// seconds, so that a test states in a few lines what the description
// prescribes:
//   group video fps=12 preview=1 buffering=300 default-fps=12
//   composite user=4
//   track
//   clip 0-5 user=3 "a.avi" media=0-2
//   effect 0-5 priority=-1 {CLSID}
//   transition 4-5 swap {CLSID}
// each followed by one line a property: ".Name i17@0 d1.5@1~" (type letter i,
// f, d or s, the value, "@" and the key's time, "~" for an interpolation).
#pragma once

#include "platform/des.h"

#include <string>

std::string outline(IAMTimeline* timeline);
// The properties of every node in walk order, "Name i1@0 f2@1~; Name ...".
std::string propertyText(IAMTimeline* timeline);
// The first line whose node is of the type, with the lines below it, moved to
// the left margin.
std::string subtree(const std::string& text, const std::string& type);
// The lines of the text that start with the prefix.
std::string linesStartingWith(const std::string& text, const std::string& prefix);
