/*
 * Keeps the module's failure-injection rules in one mutex-guarded table, which the timeline model
 * consults on its calls through injectedTimelineFailure. Rules come in through addTimelineFailure,
 * either directly or via ScopedTimelineFailure. They can also come from the environment text,
 * which parseTimelineFailures splits and parseRule reads piece by piece. Each installed rule
 * carries an id and a count of the calls it matched, and an atomic flag lets every call skip the
 * lock while the table is empty.
 */
#include "platform/timelinefailure.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <stdexcept>

namespace {

// The only names a rule may use; parseRule and addTimelineFailure refuse any other, so a misspelt
// method fails at once instead of matching nothing.
const char* const kMethods[] = {
    "CoCreateInstance:AMTimeline", "CoCreateInstance:PropertySetter", "QueryInterface",
    // IAMTimeline
    "CreateEmptyNode", "AddGroup", "GetGroupCount", "GetGroup", "SetDefaultFPS", "GetDefaultFPS",
    // IAMTimelineObj
    "GetStartStop", "GetStartStop2", "SetStartStop", "SetStartStop2", "GetTimelineType", "GetSubObjectGUID",
    "SetSubObjectGUID", "SetSubObjectGUIDB", "GetUserID", "SetUserID", "GetPropertySetter", "SetPropertySetter",
    // IAMTimelineGroup
    "SetMediaType", "GetMediaType", "SetOutputFPS", "GetOutputFPS", "SetPreviewMode", "GetPreviewMode",
    "SetOutputBuffering", "GetOutputBuffering",
    // IAMTimelineComp
    "VTrackInsBefore", "VTrackGetCount", "GetNextVTrack", "GetCountOfType", "GetRecursiveLayerOfType",
    // IAMTimelineTrack
    "SrcAdd", "GetSourcesCount", "GetSource",
    // IAMTimelineSrc
    "SetMediaName", "GetMediaName", "SetMediaTimes", "GetMediaTimes",
    // IAMTimelineEffectable
    "EffectInsBefore", "EffectGetCount", "GetEffect", "GetEffectPriority",
    // IAMTimelineTransable
    "TransAdd", "TransGetCount", "GetTransition",
    // IAMTimelineTrans
    "SetSwapInputs", "GetSwapInputs",
    // IPropertySetter
    "AddProp", "GetProps", "FreeProps", "ClearProps",
};

const std::pair<const char*, int> kNodeTypeNames[] = {
    {"group", TIMELINE_MAJOR_TYPE_GROUP},       {"composite", TIMELINE_MAJOR_TYPE_COMPOSITE},
    {"track", TIMELINE_MAJOR_TYPE_TRACK},       {"source", TIMELINE_MAJOR_TYPE_SOURCE},
    {"transition", TIMELINE_MAJOR_TYPE_TRANSITION}, {"effect", TIMELINE_MAJOR_TYPE_EFFECT},
};

const std::pair<const char*, HRESULT> kResultNames[] = {
    {"E_FAIL", E_FAIL},       {"E_OUTOFMEMORY", E_OUTOFMEMORY}, {"E_INVALIDARG", E_INVALIDARG},
    {"E_POINTER", E_POINTER}, {"E_NOTIMPL", E_NOTIMPL},         {"E_UNEXPECTED", E_UNEXPECTED},
    {"S_OK", S_OK},
};

// Every node-type bit, used to refuse a rule with bits outside it.
constexpr int kAllNodeTypes = TIMELINE_MAJOR_TYPE_GROUP | TIMELINE_MAJOR_TYPE_COMPOSITE | TIMELINE_MAJOR_TYPE_TRACK |
                              TIMELINE_MAJOR_TYPE_SOURCE | TIMELINE_MAJOR_TYPE_TRANSITION | TIMELINE_MAJOR_TYPE_EFFECT;

bool isKnownMethod(const std::string& name)
{
    return std::any_of(std::begin(kMethods), std::end(kMethods), [&](const char* m) { return name == m; });
}

struct InstalledRule {
    int id;
    TimelineFailureRule rule;
    int matches;
};

struct RuleTable {
    std::mutex lock;
    std::vector<InstalledRule> rules;
    int nextId = 1;
    // Read without the lock so that calls stay cheap while no rule is installed.
    std::atomic<bool> any{false};
};

RuleTable& ruleTable()
{
    // Built on first use, by whichever caller comes first.
    static RuleTable table;
    return table;
}

bool matches(const TimelineFailureRule& rule, const char* method, int nodeType)
{
    // A rule with node types never matches a call whose nodeType is 0, since no bit is shared.
    return rule.method == method && (rule.nodeTypes == 0 || (rule.nodeTypes & nodeType) != 0);
}

// Reads a comma-separated list of node-type names into a mask.
bool parseNodeTypes(const std::string& text, int& mask, std::string& error)
{
    size_t begin = 0;
    // Looping while begin <= size makes a trailing or doubled comma yield an empty name, which is
    // refused. For "group,track" the names are "group" (0-5) and "track" (6-11), then begin is 12
    // and the loop ends.
    while (begin <= text.size()) {
        size_t end = std::min(text.find(',', begin), text.size());
        std::string name = text.substr(begin, end - begin);
        auto it = std::find_if(std::begin(kNodeTypeNames), std::end(kNodeTypeNames),
                               [&](const auto& entry) { return name == entry.first; });
        if (it == std::end(kNodeTypeNames)) {
            error = "unknown node type \"" + name + "\"";
            return false;
        }
        mask |= it->second;
        begin = end + 1;
    }
    return true;
}

bool parseResult(const std::string& text, HRESULT& result, std::string& error)
{
    for (const auto& entry : kResultNames)
        if (text == entry.first) {
            result = entry.second;
            return true;
        }
    // Three to ten characters: "0x" and one to eight hex digits, so the value fits in 32 bits
    // before the cast to HRESULT.
    if (text.size() > 2 && text.size() <= 10 && text.compare(0, 2, "0x") == 0 &&
        text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
        result = static_cast<HRESULT>(std::strtoul(text.c_str() + 2, nullptr, 16));
        return true;
    }
    error = "unknown result \"" + text + "\"";
    return false;
}

bool parseCount(const std::string& text, int& nth, std::string& error)
{
    // At most nine digits keeps atoi within int; "0" is accepted and means every matching call.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        error = "bad call number \"" + text + "\"";
        return false;
    }
    nth = std::atoi(text.c_str());
    return true;
}

// One "Method[@types][#n][=hr]".
bool parseRule(const std::string& text, TimelineFailureRule& rule, std::string& error)
{
    // Each marker counts only before the next one, so anything after "=" is the result text. For
    // "SrcAdd#2=E_OUTOFMEMORY" this gives equals 8, hash 6 and at 6, and so method "SrcAdd", count
    // "2" and result "E_OUTOFMEMORY".
    size_t equals = std::min(text.find('='), text.size());
    size_t hash = std::min(text.find('#'), equals);
    size_t at = std::min(text.find('@'), hash);
    // Reset so that fields the text omits keep their defaults: E_FAIL, no node types, every call.
    rule = TimelineFailureRule{};
    rule.method = text.substr(0, at);
    if (!isKnownMethod(rule.method)) {
        error = "unknown method \"" + rule.method + "\"";
        return false;
    }
    if (at < hash && !parseNodeTypes(text.substr(at + 1, hash - at - 1), rule.nodeTypes, error))
        return false;
    if (hash < equals && !parseCount(text.substr(hash + 1, equals - hash - 1), rule.nth, error))
        return false;
    return equals == text.size() || parseResult(text.substr(equals + 1), rule.result, error);
}

} // namespace

int addTimelineFailure(const TimelineFailureRule& rule)
{
    if (!isKnownMethod(rule.method))
        throw std::invalid_argument("no timeline method is called " + rule.method);
    // Parsed rules always pass these checks, since parseRule builds the mask from known names and
    // the count from digits.
    if (rule.nth < 0 || (rule.nodeTypes & ~kAllNodeTypes) != 0)
        throw std::invalid_argument("bad call number or node types for " + rule.method);
    RuleTable& table = ruleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    int id = table.nextId++;
    table.rules.push_back({id, rule, 0});
    // Set under the lock after the rule is in place, so a call that sees the flag finds the rule
    // once it takes the lock.
    table.any = true;
    return id;
}

void removeTimelineFailure(int id)
{
    RuleTable& table = ruleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    // An unknown id removes nothing.
    table.rules.erase(std::remove_if(table.rules.begin(), table.rules.end(),
                                     [id](const InstalledRule& r) { return r.id == id; }),
                      table.rules.end());
    table.any = !table.rules.empty();
}

void clearTimelineFailures()
{
    RuleTable& table = ruleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    table.rules.clear();
    table.any = false;
}

int timelineFailureMatches(int id)
{
    RuleTable& table = ruleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const InstalledRule& r : table.rules)
        if (r.id == id)
            return r.matches;
    return 0;
}

bool parseTimelineFailures(const std::string& text, std::vector<TimelineFailureRule>& rules, std::string& error)
{
    // Cleared first; on failure it keeps the rules read before the bad one.
    rules.clear();
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = std::min(text.find(';', begin), text.size());
        TimelineFailureRule rule;
        // Empty pieces, from ";;" or a trailing ";", are skipped.
        if (end > begin && !parseRule(text.substr(begin, end - begin), rule, error))
            return false;
        if (end > begin)
            rules.push_back(rule);
        begin = end + 1;
    }
    return true;
}

void applyTimelineFailuresFromEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* text = std::getenv("KX_TIMELINE_FAIL");
        if (!text)
            return;
        std::vector<TimelineFailureRule> rules;
        std::string error;
        // Text that does not parse installs nothing, since parsing finishes before any rule is
        // added.
        if (!parseTimelineFailures(text, rules, error)) {
            std::cerr << "KX_TIMELINE_FAIL ignored: " << error << '\n';
            return;
        }
        for (const TimelineFailureRule& rule : rules)
            addTimelineFailure(rule);
    });
}

ScopedTimelineFailure::ScopedTimelineFailure(const TimelineFailureRule& rule) : id_(addTimelineFailure(rule)) {}

ScopedTimelineFailure::ScopedTimelineFailure(const std::string& method, HRESULT result, int nodeTypes, int nth)
    : ScopedTimelineFailure(TimelineFailureRule{method, result, nodeTypes, nth})
{
}

ScopedTimelineFailure::~ScopedTimelineFailure()
{
    removeTimelineFailure(id_);
}

int ScopedTimelineFailure::matches() const
{
    return timelineFailureMatches(id_);
}

HRESULT injectedTimelineFailure(const char* method, int nodeType)
{
    RuleTable& table = ruleTable();
    // With no rule installed, the call returns at once without taking the lock.
    if (!table.any.load(std::memory_order_relaxed))
        return S_OK;
    std::lock_guard<std::mutex> guard(table.lock);
    HRESULT result = S_OK;
    for (InstalledRule& r : table.rules) {
        if (!matches(r.rule, method, nodeType))
            continue;
        // Every matching rule counts the call, even one that does not fail it, so counts stay
        // exact with several rules installed.
        ++r.matches;
        // The first failing rule in install order decides the result. With nth 2, the count
        // reaches 2 on the second matching call, which alone fails.
        if (FAILED(r.rule.result) && (r.rule.nth == 0 || r.rule.nth == r.matches) && SUCCEEDED(result))
            result = r.rule.result;
    }
    return result;
}
