// Failure injection for the in-memory timeline editing services, so that tests
// and the test host can exercise what a caller does when a chosen call fails.
//
// A rule names one method (the interface method's own name, "QueryInterface",
// or "CoCreateInstance:AMTimeline" / "CoCreateInstance:PropertySetter" for the
// creation of the two classes), optionally a set of node types, and optionally
// which matching call (counted from 1 after the rule is installed) fails; without
// one, every matching call fails. A failing call returns the rule's HRESULT
// before it changes anything, with its out pointer set to null. A rule whose
// HRESULT is a success code fails nothing and only counts the calls it matches.
//
// Node types: a node's methods match its own type, CreateEmptyNode matches the
// type asked for; the timeline's other methods and the property setter's match
// only rules without node types.
//
// The rules are module-wide: a plug-in carries its own copy of the model and of
// its rules. To reach one from outside, the environment variable
// KX_TIMELINE_FAIL holds rules in the text form below; a module reads it once,
// when it creates its first timeline or property setter.
#pragma once

#include "platform/des.h"

#include <string>
#include <vector>

struct TimelineFailureRule {
    std::string method;
    HRESULT result = E_FAIL;
    // Bits of TIMELINE_MAJOR_TYPE; 0 matches every call of the method.
    int nodeTypes = 0;
    // The matching call that fails, from 1; 0 fails every matching call.
    int nth = 0;
};

// Installs a rule and returns its id. An unknown method name, a negative nth
// or an unknown node-type bit throws std::invalid_argument.
int addTimelineFailure(const TimelineFailureRule& rule);
void removeTimelineFailure(int id);
// Removes every rule, those read from the environment included.
void clearTimelineFailures();
// How many calls the rule has matched so far; 0 for an unknown id.
int timelineFailureMatches(int id);

// Rules separated by ';', each "Method[@type,type...][#n][=hr]": types are
// group, composite, track, source, transition, effect; hr is hexadecimal
// (0x8007000E) or a name (E_FAIL, E_OUTOFMEMORY, E_INVALIDARG, E_POINTER,
// E_NOTIMPL, E_UNEXPECTED, S_OK); without "=hr" the call returns E_FAIL.
// Example: "SrcAdd#2=E_OUTOFMEMORY;SetUserID@source,effect".
// Returns false and a message for text it cannot read.
bool parseTimelineFailures(const std::string& text, std::vector<TimelineFailureRule>& rules, std::string& error);

// Installs the rules of KX_TIMELINE_FAIL the first time it is called in the module.
void applyTimelineFailuresFromEnvironment();

// A rule for the lifetime of a test scope.
class ScopedTimelineFailure {
public:
    explicit ScopedTimelineFailure(const TimelineFailureRule& rule);
    ScopedTimelineFailure(const std::string& method, HRESULT result = E_FAIL, int nodeTypes = 0, int nth = 0);
    ~ScopedTimelineFailure();
    ScopedTimelineFailure(const ScopedTimelineFailure&) = delete;
    ScopedTimelineFailure& operator=(const ScopedTimelineFailure&) = delete;

    int matches() const;

private:
    int id_;
};

// The model's check at the start of every call: the HRESULT to fail with, or
// S_OK to go on. nodeType is 0 for calls that concern no node.
HRESULT injectedTimelineFailure(const char* method, int nodeType);
