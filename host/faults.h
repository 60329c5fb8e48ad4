// Faults a test plants in the host: a chosen call fails with a chosen HRESULT,
// hands out a null object with success, or reports a chosen count.
//
// Calls are named "Interface::method" as the host's interfaces declare them;
// queries for an interface are named "Interface::QueryInterface(Queried)". The
// fault applies to every call of that name, or only to its n-th call (from 1),
// counted from when the first fault for that call was planned: a host without
// faults counts nothing.
#pragma once

#include "platform/wintypes.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Fault {
    enum class Kind { Fail, NullObject, Count };
    Kind kind;
    HRESULT result = S_OK;
    LONG count = 0;
};

class FaultPlan {
public:
    // Each throws std::invalid_argument for a call the host does not have or
    // that cannot carry that fault (a data-processor call has no HRESULT).
    void fail(const std::string& call, HRESULT result, int occurrence = 0);
    void returnNull(const std::string& call, int occurrence = 0);
    void overrideCount(const std::string& call, LONG count, int occurrence = 0);

    // Counts one call and gives the fault planned for it.
    std::optional<Fault> next(std::string_view call);

    // The calls that can carry each kind of fault.
    static std::vector<std::string> callsFor(Fault::Kind kind);

private:
    struct Rule {
        Fault fault;
        int occurrence;
    };
    void add(const std::string& call, Fault fault, int occurrence);

    // The faults planned for a call, and how often it was made since.
    struct Planned {
        std::vector<Rule> rules;
        int seen = 0;
    };
    std::map<std::string, Planned, std::less<>> planned_;
};
