/*
 * Plans faults that the host's calls report through enter. A fixed table lists each call the host
 * serves and the kinds of fault it may carry; add checks a request against it before storing a
 * rule. next counts the calls to each planned name and gives the first rule matching that count,
 * or none.
 */
#include "host/faults.h"

#include <stdexcept>

namespace {

// Bit flags, one for each fault kind, that combine with | in the table.
enum Ability : unsigned { CanFail = 1, CanBeNull = 2, CanMiscount = 4 };

// Built once on first use; a call missing from it can never carry a fault.
const std::map<std::string, unsigned>& callTable()
{
    static const std::map<std::string, unsigned> table = {
        {"IKXAppInfo::GetDataDllVersion", CanFail},
        {"IKXAppInfo::SetupMediaData", CanFail},
        {"IKXAppInfo::ResetCache", CanFail},
        {"IKXAppInfo::GetRefMusicDuration", CanFail},
        {"IKXAppInfo::GetRefVideoDuration", CanFail},
        {"IKXAppInfo::GetMediaData", CanFail | CanBeNull},
        {"IKXAppInfo::GetVideoKDSCVersion", CanFail},
        {"IKXAppInfo::GetMusicKDSCVersion", CanFail},
        {"IKXAppInfo::QueryInterface(IUserPrefs)", CanFail | CanBeNull},
        {"IKXAppInfo::QueryInterface(ISourceList)", CanFail | CanBeNull},
        {"IKXMediaData::GetVideoDPHandle", CanFail | CanBeNull},
        {"IKXMediaData::GetMusicDPHandle", CanFail | CanBeNull},
        {"IKXMediaData::GetInterfaceObjectFactory", CanFail | CanBeNull},
        {"IUserPrefs::getUserLength", CanFail},
        {"IUserPrefs::getShuffleLevel", CanFail},
        {"IUserPrefs::getRandomSeed", CanFail},
        {"IUserPrefs::getPreferenceFlags", CanFail},
        {"ISourceList::getSourceCount", CanFail | CanMiscount},
        {"ISourceList::getSource", CanFail | CanBeNull},
        {"IKXMediaSource::GetType", CanFail},
        {"IKXMediaSource::GetName", CanFail},
        {"IKXMediaSource::GetIndex", CanFail},
        {"IKXMediaSource::GetCountHighlights", CanFail | CanMiscount},
        {"IKXMediaSource::GetHighlightAt", CanFail},
        {"IKXMediaSource::GetShotBoundCount", CanFail | CanMiscount},
        {"IKXMediaSource::GetShotBoundAt", CanFail},
        {"IKXMediaSource::GetCountExclusions", CanFail | CanMiscount},
        {"IKXMediaSource::GetExclusionAt", CanFail},
        {"IKXMediaSource::GetHasSync", CanFail},
        {"IKXMediaSource::GetDuration", CanFail},
        {"IKXMediaSource::GetNonExcludeDur", CanFail},
        {"IKXMediaSource::QueryInterface(IMediaSourceEx)", CanFail | CanBeNull},
        {"IKXMediaSource::QueryInterface(IPictureMotion)", CanFail | CanBeNull},
        {"IMediaSourceEx::getRotation", CanFail},
        {"IPictureMotion::getKeyRectCount", CanFail | CanMiscount},
        {"IPictureMotion::getKeyRect", CanFail},
        {"IPictureMotion::getMotionMode", CanFail},
        {"IKXStyleEvent::Fire", CanFail},
        {"IVideoData::sourceCount", CanMiscount},
        {"IVideoData::imageCount", CanMiscount},
        {"IVideoData::sourceNameLength", CanMiscount},
        {"IVideoData::sliceCount", CanMiscount},
        {"IVideoData::getSlices", CanBeNull},
        {"IVideoData::shotBoundaryCount", CanMiscount},
        {"IVideoData::highlightCount", CanMiscount},
        {"IVideoData::usableRangeCount", CanMiscount},
        {"IMusicData::sectionCount", CanMiscount},
        {"IMusicData::sectionNameLength", CanMiscount},
        {"IMusicData::tempoCurve", CanBeNull},
        {"IMusicData::cutCandidates", CanBeNull},
        {"IMusicData::eventSeries", CanBeNull},
        {"IMusicData::intensity", CanBeNull},
        {"IMusicData::sectionAudioInfo", CanBeNull},
        {"ITimedData::sampleCount", CanMiscount},
        {"ISlice::shortListCount", CanMiscount},
        {"ISlice::featureListCount", CanMiscount},
        {"ISlice::featureCount", CanMiscount},
        {"IKXInterfaceObjectFactory::newVideoData", CanBeNull},
        {"IKXInterfaceObjectFactory::newMusicData", CanBeNull},
        {"IKXInterfaceObjectFactory::newSlice", CanBeNull},
        {"IKXInterfaceObjectFactory::newTimedData", CanBeNull},
    };
    return table;
}

unsigned abilityFor(Fault::Kind kind)
{
    switch (kind) {
    case Fault::Kind::Fail:
        return CanFail;
    case Fault::Kind::NullObject:
        return CanBeNull;
    case Fault::Kind::Count:
        return CanMiscount;
    }
    // Reached only by a value outside the enum; then no call has the ability, so add throws.
    return 0;
}

} // namespace

void FaultPlan::add(const std::string& call, Fault fault, int occurrence)
{
    // Each request is checked before it is stored, so a misspelled name or a kind the call cannot
    // carry throws at once: returnNull on IVideoData::sourceCount throws, since that call can only
    // miscount.
    auto entry = callTable().find(call);
    if (entry == callTable().end())
        throw std::invalid_argument("the host has no call " + call);
    if (!(entry->second & abilityFor(fault.kind)))
        throw std::invalid_argument(call + " cannot carry that fault");
    if (occurrence < 0)
        throw std::invalid_argument("occurrences count from 1; 0 means every call");
    // Rules for a call keep the order they were added, and next takes the first that matches.
    planned_[call].rules.push_back(Rule{fault, occurrence});
}

void FaultPlan::fail(const std::string& call, HRESULT result, int occurrence)
{
    add(call, Fault{Fault::Kind::Fail, result, 0}, occurrence);
}

void FaultPlan::returnNull(const std::string& call, int occurrence)
{
    add(call, Fault{Fault::Kind::NullObject, S_OK, 0}, occurrence);
}

void FaultPlan::overrideCount(const std::string& call, LONG count, int occurrence)
{
    add(call, Fault{Fault::Kind::Count, S_OK, count}, occurrence);
}

std::optional<Fault> FaultPlan::next(std::string_view call)
{
    // With nothing planned, lookups and counting are skipped.
    if (planned_.empty())
        return std::nullopt;
    auto planned = planned_.find(call);
    if (planned == planned_.end())
        return std::nullopt;
    // Counts from 1, and only for calls that have rules: after fail(x, E, 2), the first call to x
    // gets nothing, the second Fail with E, the third nothing again.
    const int occurrence = ++planned->second.seen;
    // An occurrence of 0 matches every call; otherwise it must equal the count.
    for (const Rule& rule : planned->second.rules)
        if (rule.occurrence == 0 || rule.occurrence == occurrence)
            return rule.fault;
    return std::nullopt;
}

std::vector<std::string> FaultPlan::callsFor(Fault::Kind kind)
{
    std::vector<std::string> calls;
    // Every call in the table whose abilities include the given kind, in the table's key order.
    for (const auto& [call, abilities] : callTable())
        if (abilities & abilityFor(kind))
            calls.push_back(call);
    return calls;
}
