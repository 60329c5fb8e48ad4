// Reads a timeline back through the editing-services interfaces, for the
// timeline tests: the children of a node, its properties, and a text outline
// of the whole tree, one node a line, that a test compares with what the
// description prescribes.
#pragma once

#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/des.h"

#include <string>
#include <vector>

using NodeList = std::vector<CComPtr<IAMTimelineObj>>;

struct DesKey {
    VARTYPE vt;
    double number;
    std::u16string text;
    REFERENCE_TIME time;
    DWORD interp;
};

struct DesProperty {
    std::u16string name;
    std::vector<DesKey> keys;
};

NodeList groupsOf(IAMTimeline* timeline);
NodeList layersOf(IUnknown* composition);
NodeList sourcesOf(IUnknown* track);
NodeList effectsOf(IUnknown* node);
NodeList transitionsOf(IUnknown* node);
// Empty when the node has no property setter.
std::vector<DesProperty> propertiesOf(IAMTimelineObj* node);
bool hasPropertySetter(IAMTimelineObj* node);

// One line a node, children indented by two spaces:
//   group video fps=12 preview=1 buffering=300 default-fps=12
//   composite user=4
//   track
//   source 0-5 user=3 "a.avi" media=0-2
//   effect 0-5 priority=-1 {CLSID}
//   transition 4-5 swap {CLSID}
// followed by one line a property: "  .Name i17@0 d1.5@1~" (type letter i, f, d,
// s; the time in seconds; "~" for interpolation). Times are seconds.
std::string outline(IAMTimeline* timeline);
std::string seconds(REFERENCE_TIME time);
