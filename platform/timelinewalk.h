// Reads a timeline node by node through its interfaces only (the read-back calls
// included), so that a timeline made by another module's editing services can be
// dumped, saved and checked. The walk visits, depth first: the groups in order;
// under a group or composition its layers, then its effects, then its
// transitions; under a track its sources (each followed by its effects), then
// its effects, then its transitions; under a source its effects.
#pragma once

#include "platform/des.h"

#include <string>
#include <vector>

// One keyed value of a property; the value as text (decimal, or the string in UTF-8).
struct TimelineKeyRecord {
    VARTYPE type = VT_EMPTY;
    std::string value;
    REFERENCE_TIME time = 0;
    DWORD interp = DEXTERF_JUMP;
};

struct TimelinePropertyRecord {
    std::string name;  // UTF-8
    DISPID dispID = 0;
    std::vector<TimelineKeyRecord> keys;
};

// What a group's media type says, without its format block.
struct TimelineMediaTypeRecord {
    GUID majortype = GUID_NULL;
    GUID subtype = GUID_NULL;
    GUID formattype = GUID_NULL;
    ULONG formatSize = 0;
    bool hasVideoInfo = false;  // a VIDEOINFOHEADER block of full size
    LONG width = 0;
    LONG height = 0;
    WORD bitCount = 0;
    REFERENCE_TIME frameDuration = 0;
    bool hasWaveFormat = false;  // a WAVEFORMATEX block of full size
    WORD channels = 0;
    DWORD samplesPerSecond = 0;
    WORD bitsPerSample = 0;
};

// One node as read, without its children; the counts say how many follow.
struct TimelineNodeRecord {
    TIMELINE_MAJOR_TYPE type = TIMELINE_MAJOR_TYPE_GROUP;
    LONG index = 0;  // its position in its parent's list (groups, layers, sources, effects, transitions)
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    GUID subObject = GUID_NULL;
    LONG userId = 0;
    bool hasPropertySetter = false;
    std::vector<TimelinePropertyRecord> properties;
    // groups
    TimelineMediaTypeRecord mediaType;
    double outputFps = 0;
    BOOL previewMode = FALSE;
    int buffering = 0;
    // sources
    std::string mediaName;  // UTF-8
    REFERENCE_TIME mediaStart = 0;
    REFERENCE_TIME mediaStop = 0;
    // effects
    LONG priority = -1;
    // transitions
    BOOL swapInputs = FALSE;
    LONG layerCount = 0;
    LONG sourceCount = 0;
    LONG effectCount = 0;
    LONG transitionCount = 0;

    LONG childCount() const { return layerCount + sourceCount + effectCount + transitionCount; }
};

class TimelineVisitor {
public:
    virtual void visitTimeline(double defaultFps) = 0;
    virtual void enterNode(const TimelineNodeRecord& node) = 0;
    virtual void leaveNode(const TimelineNodeRecord& node) = 0;

protected:
    ~TimelineVisitor() = default;
};

// Walks the timeline; the first failing call ends the walk with its HRESULT.
HRESULT walkTimeline(IAMTimeline* timeline, TimelineVisitor& visitor);

// Text forms shared by the dump and the saved file.
const char* nodeTypeName(TIMELINE_MAJOR_TYPE type);
const char* variantTypeName(VARTYPE type);
// Known media type identifiers by name ("video", "RGB24", "videoinfo"...), others as braced text.
std::string mediaGuidName(REFGUID guid);
// The shortest text that reads back as the same value.
std::string numberText(double value);
std::string numberText(float value);
// Seconds as exact decimal text of 100-ns units: 0, 1.5, -0.0000001.
std::string secondsText(REFERENCE_TIME time);
