// The in-memory timeline editing services that CoCreateInstance gives for
// CLSID_AMTimeline: a timeline of groups, compositions, tracks, sources,
// effects and transitions that records what its callers set and answers it back.
//
// Rules beyond the interface comments in des.h:
// - Node types answer these interfaces (and IUnknown): group Obj, Group, Comp;
//   composite Obj, Comp, Effectable, Transable; track Obj, Track, Effectable,
//   Transable; source Obj, Src, Effectable; transition Obj, Trans; effect Obj.
//   Every interface pointer of a node, asked for again, is the same pointer.
// - A node has one place: inserting it a second time, inserting a node of the
//   wrong type, a composition into itself or into one it holds, or a node that
//   another module's timeline services made, fails with E_INVALIDARG.
// - Layers and effects go before the one at position `priority`; -1 or a
//   position past the last appends; below -1 fails. An effect keeps the priority
//   it was inserted with (GetEffectPriority). Sources and transitions append.
// - Times are held in 100-ns units. SetStartStop2 rounds seconds to the nearest
//   unit (halves away from zero); GetStartStop2 divides by 10^7. Nothing checks
//   that a node stops after it starts (checkTimeline does).
// - Groups, compositions and tracks have no times of their own: they span from 0
//   to the latest stop of their sources (tracks) or layers (groups and
//   compositions), or, when they hold neither, of their own effects and
//   transitions; SetStartStop on them answers E_NOTIMPL.
// - Defaults: the timeline's and a group's frame rate 15, preview mode off,
//   output buffering 30 frames, an empty media type, user id 0, no sub-object
//   (GUID_NULL), no property setter (GetPropertySetter answers S_FALSE and null).
//   Frame rates must be finite and above 0, output buffering not negative.
// - An index out of range, or GetNextVTrack from a layer that is not there,
//   answers E_INVALIDARG with a null result.
#pragma once

#include "platform/des.h"

// The creator of CLSID_AMTimeline objects.
HRESULT createTimeline(IUnknown* outer, REFIID riid, void** object);
