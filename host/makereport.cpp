/*
 * Turns a made production and the outline of its timeline into a ProductionSummary, then into a
 * text report and a JSON document. inspectProduction reads the outline, runs the structure check
 * and fills the summary. printReport and reportJson then read the same MakeReport: they show the
 * production only when a timeline was written, and the make status only when no call failed. The
 * JSON also carries every call with its result, and a result word in which a cancellation outranks
 * every other finding.
 */
#include "host/makereport.h"

#include "host/hresults.h"
#include "host/jsonsummary.h"
#include "platform/guid.h"
#include "platform/timelinecheck.h"

#include <algorithm>
#include <cstdio>

namespace {

// A linear search keeps names in first-seen order; Fade, Wipe, Fade gives Fade 2, Wipe 1.
void count(NameCounts& counts, const std::string& name)
{
    auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == name; });
    if (found == counts.end())
        counts.emplace_back(name, 1);
    else
        ++found->second;
}

// segments counts every clip passed in, while the three kind counts cover only video, pictures and
// colour.
void countClips(ProductionSummary& summary, const std::vector<OutlineClip>& segments)
{
    summary.segments = static_cast<int>(segments.size());
    bool anyVideo = false;
    for (const OutlineClip& clip : segments) {
        // Each comparison adds as 0 or 1.
        summary.videoClips += clip.kind == ClipKind::Video;
        summary.pictures += clip.kind == ClipKind::Picture;
        summary.colourClips += clip.kind == ClipKind::Colour;
        if (clip.kind != ClipKind::Video)
            continue;
        // The first video clip seeds both rates, so neither starts from 0; without video clips
        // both keep their defaults.
        summary.slowestRate = anyVideo ? std::min(summary.slowestRate, clip.rate()) : clip.rate();
        summary.fastestRate = anyVideo ? std::max(summary.fastestRate, clip.rate()) : clip.rate();
        anyVideo = true;
    }
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// "5:18.4".
std::string clockTime(double seconds)
{
    // Minutes are truncated: 318.4 gives 5 minutes and 18.4 seconds left over, printed as 5:18.4.
    const int minutes = static_cast<int>(seconds / 60);
    const double rest = seconds - minutes * 60.0;
    // Padding depends on the rounded value: 9.94 prints as 09.9, but 9.96 rounds to 10.0 and needs
    // no leading 0.
    return std::to_string(minutes) + ":" + (rest < 9.95 ? "0" : "") + fixed(rest, 1);
}

std::string countsText(const NameCounts& counts)
{
    std::string text;
    for (const auto& [name, number] : counts)
        text += (text.empty() ? "" : ", ") + name + " " + std::to_string(number);
    return text;
}

std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

std::string effectsText(const ProductionSummary& summary)
{
    std::string text = std::to_string(summary.effects());
    std::vector<std::string> parts;
    if (!summary.globalEffects.empty())
        parts.push_back(joined(summary.globalEffects, ", ") + " over the whole production");
    if (!summary.clipEffects.empty())
        parts.push_back(countsText(summary.clipEffects) + " on clips");
    // For example "3: Blur over the whole production; Sepia 2 on clips".
    return parts.empty() ? text : text + ": " + joined(parts, "; ");
}

std::string makeStatusText(uint32_t status)
{
    char value[16];
    std::snprintf(value, sizeof value, "0x%X", status);
    const std::vector<std::string> names = makeStatusNames(status);
    // names is empty only for status 0, since every set bit is either named or left in the
    // remainder.
    return names.empty() ? "0 (no findings)" : std::string(value) + " " + joined(names, ", ");
}

void printProduction(const MakeReport& report, std::ostream& out)
{
    const ProductionSummary& s = report.summary;
    const MadeProduction& made = report.made;
    out << "Length:       " << clockTime(s.length) << " (" << fixed(s.length, 2) << " s); the style offered "
        << fixed(made.minLength, 2) << " to " << fixed(made.maxLength, 2) << " s, " << fixed(made.defaultLength, 2)
        << " s by default\n"
        << "Segments:     " << s.segments << ": " << s.videoClips << " video clips, " << s.pictures << " pictures";
    if (s.colourClips)
        out << ", " << s.colourClips << " colour clips";
    out << "\nTransitions:  " << s.transitions;
    if (!s.transitionKinds.empty())
        out << " (" << countsText(s.transitionKinds) << ")";
    out << "; hard cuts: " << s.hardCuts << "\n"
        << "Effects:      " << effectsText(s) << "\n";
    // Rates exist only when a video clip has seeded them.
    if (s.videoClips)
        out << "Clip rates:   " << fixed(s.slowestRate, 2) << " to " << fixed(s.fastestRate, 2)
            << " s of medium a second; slow motion on " << s.slowMotionClips << " clips\n";
    out << "Music clips:  " << s.musicClips << "\n"
        << "Sync sound:   " << s.syncSoundClips << " clips\n";
}

void printFailure(const MakeReport& report, std::ostream& out)
{
    // Called only when a failure is present.
    const HostCall& failure = *report.made.failure;
    // A cancelled job reports its last call as cancelled, whether that call is the E_ABORT of a
    // skipped call or the construction's S_FALSE.
    if (report.made.cancelRequested)
        out << "Cancelled:    " << failure.name << " (" << describeHresult(failure.result) << ")\n";
    else
        out << "Failed:       " << failure.name << ": " << describeFailure(report) << "\n";
}

void putCall(JsonWriter& json, const HostCall& call)
{
    json.StartObject();
    member(json, "call", call.name);
    member(json, "hresult", hresultNumber(call.result));
    member(json, "name", hresultName(call.result));
    json.EndObject();
}

void putCounts(JsonWriter& json, const char* name, const NameCounts& counts)
{
    json.Key(name);
    json.StartObject();
    for (const auto& [key, number] : counts)
        member(json, key.c_str(), number);
    json.EndObject();
}

void putProduction(JsonWriter& json, const ProductionSummary& s)
{
    json.StartObject();
    member(json, "length", s.length);
    member(json, "segments", s.segments);
    member(json, "videoClips", s.videoClips);
    member(json, "pictures", s.pictures);
    member(json, "colourClips", s.colourClips);
    member(json, "transitions", s.transitions);
    putCounts(json, "transitionKinds", s.transitionKinds);
    member(json, "hardCuts", s.hardCuts);
    member(json, "effects", s.effects());
    member(json, "globalEffects", s.globalEffects);
    putCounts(json, "clipEffects", s.clipEffects);
    member(json, "slowMotionClips", s.slowMotionClips);
    json.Key("clipRates");
    json.StartObject();
    member(json, "slowest", s.slowestRate);
    member(json, "fastest", s.fastestRate);
    json.EndObject();
    member(json, "musicClips", s.musicClips);
    member(json, "syncSoundClips", s.syncSoundClips);
    json.EndObject();
}

std::string resultWord(const MakeReport& report)
{
    if (report.made.cancelRequested)
        return "cancelled";
    // The result is ok only when no call failed, the host's accounting found nothing left open,
    // the structure check found nothing and the save succeeded.
    const bool sound = !report.made.failure && report.made.accounting.empty() && report.structureProblems.empty() &&
                       SUCCEEDED(report.saved);
    return sound ? "ok" : "failed";
}

} // namespace

int ProductionSummary::effects() const
{
    int onClips = 0;
    for (const auto& entry : clipEffects)
        onClips += entry.second;
    // For example, two global effects and clip counts of 2 and 1 give 5.
    return static_cast<int>(globalEffects.size()) + onClips;
}

ProductionSummary summarizeProduction(const ProductionOutline& outline)
{
    ProductionSummary summary;
    summary.length = outline.length;
    countClips(summary, outline.segments());
    // Transitions are counted by name and in total, so the per-kind numbers add up to transitions.
    for (const OutlineComponent& transition : outline.transitions())
        count(summary.transitionKinds, transition.name);
    summary.transitions = static_cast<int>(outline.transitions().size());
    summary.hardCuts = static_cast<int>(outline.hardCuts().size());
    for (const OutlineComponent& effect : outline.globalEffects)
        summary.globalEffects.push_back(effect.name);
    // Clip effects are pooled across all tracks: a name used on two tracks gives one entry
    // counting both uses.
    for (const OutlineTrack& track : outline.tracks) {
        for (const OutlineComponent& effect : track.effects)
            count(summary.clipEffects, effect.name);
        summary.slowMotionClips += track.slowMotionClips;
    }
    summary.musicClips = static_cast<int>(outline.clipsOf(ClipKind::Music).size());
    summary.syncSoundClips = static_cast<int>(outline.clipsOf(ClipKind::SyncSound).size());
    return summary;
}

std::string summaryLine(const ProductionSummary& s)
{
    return clockTime(s.length) + ", " + std::to_string(s.segments) + " segments (" + std::to_string(s.pictures) +
           " pictures), " + std::to_string(s.transitions) + " transitions, " + std::to_string(s.hardCuts) +
           " hard cuts, " + std::to_string(s.effects()) + " effects, " + std::to_string(s.musicClips) +
           " music clips";
}

std::vector<std::string> makeStatusNames(uint32_t status)
{
    // Each known bit found in the status adds its name; the bits that no name claims are printed
    // together as one hex value after the names.
    static const std::pair<uint32_t, const char*> kBits[] = {
        {KX_MAKE_ALL_OK, "KX_MAKE_ALL_OK"},
        {KX_MAKE_NOT_ALL_IMAGES, "KX_MAKE_NOT_ALL_IMAGES"},
        {KX_MAKE_NOT_ALL_HL, "KX_MAKE_NOT_ALL_HL"},
        {KX_MAKE_HAD2REPEAT, "KX_MAKE_HAD2REPEAT"},
        {KX_MAKE_HAD2REPEATMUSIC, "KX_MAKE_HAD2REPEATMUSIC"},
    };
    std::vector<std::string> names;
    uint32_t named = 0;
    for (const auto& [bit, name] : kBits)
        if (status & bit) {
            names.push_back(name);
            named |= bit;
        }
    if (status & ~named) {
        // 16 bytes hold "0x", eight hex digits and the terminator.
        char rest[16];
        std::snprintf(rest, sizeof rest, "0x%X", status & ~named);
        names.push_back(rest);
    }
    return names;
}

void inspectProduction(IAMTimeline* timeline, MakeReport& report, ProductionOutline& outline)
{
    // Each read runs only after the previous one succeeded; the group count is read last.
    HRESULT hr = outlineProduction(timeline, outline);
    if (SUCCEEDED(hr))
        hr = checkTimeline(timeline, report.structureProblems);
    LONG groups = 0;
    if (SUCCEEDED(hr))
        hr = timeline->GetGroupCount(&groups);
    // A read failure becomes one problem; a timeline read without error but holding no groups is a
    // problem too.
    if (FAILED(hr))
        report.structureProblems.push_back("the timeline could not be read: " + describeHresult(hr));
    else if (groups == 0)
        report.structureProblems.push_back("the timeline has no groups");
    // The summary is built even after a failed read, from whatever the outline holds.
    report.summary = summarizeProduction(outline);
}

std::string describeFailure(const MakeReport& report)
{
    const HostCall& failure = *report.made.failure;
    // name is a std::string, so this compares text, not pointers; construction results get their
    // own wording, which depends on whether the project has media.
    if (failure.name == kConstructCall)
        return describeConstructionResult(failure.result, report.projectHasMedia);
    return describeHresult(failure.result);
}

void printReport(const MakeReport& report, std::ostream& out)
{
    out << "Style:        " << report.style.styleClass << " (" << report.style.module << ") "
        << guidToText(report.style.clsid) << "\n"
        << "Project:      " << report.project << "\n";
    // The production appears only when a timeline was written.
    if (report.written)
        printProduction(report, out);
    // Either the failure or the make status is printed, never both.
    if (report.made.failure)
        printFailure(report, out);
    else
        out << "Make status:  " << makeStatusText(report.made.makeStatus) << "\n";
    if (report.written)
        out << "Structure:    "
            << (report.structureProblems.empty() ? std::string("passes the structure check")
                                                 : joined(report.structureProblems, "; "))
            << "\n";
    // The timeline file is listed only when it was saved.
    if (!report.timelineFile.empty() && SUCCEEDED(report.saved))
        out << "Timeline:     " << report.timelineFile << "\n";
    if (!report.svgFile.empty())
        out << "Drawing:      " << report.svgFile << "\n";
}

std::string reportJson(const MakeReport& report)
{
    const MadeProduction& made = report.made;
    JsonSummary summary;
    JsonWriter& json = summary.json();
    json.StartObject();
    json.Key("style");
    json.StartObject();
    styleMembers(json, report.style);
    json.EndObject();
    member(json, "project", report.project);
    member(json, "result", resultWord(report));
    json.Key("failure");
    // null when the job ran through.
    if (made.failure)
        putCall(json, *made.failure);
    else
        json.Null();
    json.Key("calls");
    json.StartArray();
    for (const HostCall& call : made.calls)
        putCall(json, call);
    json.EndArray();
    json.Key("durations");
    json.StartObject();
    member(json, "min", made.minLength);
    member(json, "max", made.maxLength);
    member(json, "default", made.defaultLength);
    json.EndObject();
    json.Key("makeStatus");
    json.StartObject();
    json.Key("value");
    // The raw value is kept beside its names, so no bits are lost.
    json.Uint(made.makeStatus);
    member(json, "names", makeStatusNames(made.makeStatus));
    json.EndObject();
    json.Key("makeStat");
    json.StartObject();
    member(json, "effects", made.effectCount);
    member(json, "transitions", made.transitionCount);
    json.EndObject();
    json.Key("production");
    // null when no timeline was written, as in the text report.
    if (report.written)
        putProduction(json, report.summary);
    else
        json.Null();
    member(json, "structureProblems", report.structureProblems);
    json.Key("timeline");
    if (report.timelineFile.empty()) {
        json.Null();
    } else {
        json.StartObject();
        member(json, "file", report.timelineFile);
        json.Key("saved");
        // The save result takes the same shape as a call, so it reads like an entry of the calls
        // array.
        putCall(json, HostCall{"saveTimelineFile", report.saved});
        json.EndObject();
    }
    if (report.svgFile.empty())
        nullMember(json, "svg");
    else
        member(json, "svg", report.svgFile);
    member(json, "accounting", made.accounting);
    json.EndObject();
    return summary.text();
}
