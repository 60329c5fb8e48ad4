#include "host/makereport.h"

#include "host/hresults.h"
#include "platform/guid.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

using Json = nlohmann::ordered_json;

namespace {

void count(NameCounts& counts, const std::string& name)
{
    auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == name; });
    if (found == counts.end())
        counts.emplace_back(name, 1);
    else
        ++found->second;
}

void countClips(ProductionSummary& summary, const std::vector<OutlineClip>& segments)
{
    summary.segments = static_cast<int>(segments.size());
    bool anyVideo = false;
    for (const OutlineClip& clip : segments) {
        summary.videoClips += clip.kind == ClipKind::Video;
        summary.pictures += clip.kind == ClipKind::Picture;
        summary.colourClips += clip.kind == ClipKind::Colour;
        if (clip.kind != ClipKind::Video)
            continue;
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
    const int minutes = static_cast<int>(seconds / 60);
    const double rest = seconds - minutes * 60.0;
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
    return parts.empty() ? text : text + ": " + joined(parts, "; ");
}

std::string makeStatusText(uint32_t status)
{
    char value[16];
    std::snprintf(value, sizeof value, "0x%X", status);
    const std::vector<std::string> names = makeStatusNames(status);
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
    if (s.videoClips)
        out << "Clip rates:   " << fixed(s.slowestRate, 2) << " to " << fixed(s.fastestRate, 2)
            << " s of medium a second; slow motion on " << s.slowMotionClips << " clips\n";
    out << "Music clips:  " << s.musicClips << "\n"
        << "Sync sound:   " << s.syncSoundClips << " clips\n";
}

void printFailure(const MakeReport& report, std::ostream& out)
{
    const HostCall& failure = *report.made.failure;
    if (report.made.cancelRequested)
        out << "Cancelled:    " << failure.name << " (" << describeHresult(failure.result) << ")\n";
    else
        out << "Failed:       " << failure.name << ": " << describeHresult(failure.result) << "\n";
}

Json callJson(const HostCall& call)
{
    return Json{{"call", call.name}, {"hresult", hresultNumber(call.result)}, {"name", hresultName(call.result)}};
}

Json countsJson(const NameCounts& counts)
{
    Json object = Json::object();
    for (const auto& [name, number] : counts)
        object[name] = number;
    return object;
}

Json productionJson(const ProductionSummary& s)
{
    return Json{{"length", s.length},
                {"segments", s.segments},
                {"videoClips", s.videoClips},
                {"pictures", s.pictures},
                {"colourClips", s.colourClips},
                {"transitions", s.transitions},
                {"transitionKinds", countsJson(s.transitionKinds)},
                {"hardCuts", s.hardCuts},
                {"effects", s.effects()},
                {"globalEffects", s.globalEffects},
                {"clipEffects", countsJson(s.clipEffects)},
                {"slowMotionClips", s.slowMotionClips},
                {"clipRates", {{"slowest", s.slowestRate}, {"fastest", s.fastestRate}}},
                {"musicClips", s.musicClips},
                {"syncSoundClips", s.syncSoundClips}};
}

std::string resultWord(const MakeReport& report)
{
    if (report.made.cancelRequested)
        return "cancelled";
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
    return static_cast<int>(globalEffects.size()) + onClips;
}

ProductionSummary summarizeProduction(const ProductionOutline& outline)
{
    ProductionSummary summary;
    summary.length = outline.length;
    countClips(summary, outline.segments());
    for (const OutlineComponent& transition : outline.transitions())
        count(summary.transitionKinds, transition.name);
    summary.transitions = static_cast<int>(outline.transitions().size());
    summary.hardCuts = static_cast<int>(outline.hardCuts().size());
    for (const OutlineComponent& effect : outline.globalEffects)
        summary.globalEffects.push_back(effect.name);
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
        char rest[16];
        std::snprintf(rest, sizeof rest, "0x%X", status & ~named);
        names.push_back(rest);
    }
    return names;
}

void printReport(const MakeReport& report, std::ostream& out)
{
    out << "Style:        " << report.style.styleClass << " (" << report.style.module << ") "
        << guidToText(report.style.clsid) << "\n"
        << "Project:      " << report.project << "\n";
    if (report.written)
        printProduction(report, out);
    if (report.made.failure)
        printFailure(report, out);
    else
        out << "Make status:  " << makeStatusText(report.made.makeStatus) << "\n";
    if (report.written)
        out << "Structure:    "
            << (report.structureProblems.empty() ? std::string("sound")
                                                 : std::to_string(report.structureProblems.size()) + " problems")
            << "\n";
    if (!report.timelineFile.empty() && SUCCEEDED(report.saved))
        out << "Timeline:     " << report.timelineFile << "\n";
    if (!report.svgFile.empty())
        out << "Drawing:      " << report.svgFile << "\n";
}

std::string reportJson(const MakeReport& report)
{
    Json calls = Json::array();
    for (const HostCall& call : report.made.calls)
        calls.push_back(callJson(call));
    const MadeProduction& made = report.made;
    Json json{{"style",
               {{"class", report.style.styleClass},
                {"module", report.style.module},
                {"clsid", guidToText(report.style.clsid)}}},
              {"project", report.project},
              {"result", resultWord(report)},
              {"failure", made.failure ? callJson(*made.failure) : Json()},
              {"calls", calls},
              {"durations", {{"min", made.minLength}, {"max", made.maxLength}, {"default", made.defaultLength}}},
              {"makeStatus", {{"value", made.makeStatus}, {"names", makeStatusNames(made.makeStatus)}}},
              {"makeStat", {{"effects", made.effectCount}, {"transitions", made.transitionCount}}},
              {"production", report.written ? productionJson(report.summary) : Json()},
              {"structureProblems", report.structureProblems},
              {"timeline",
               report.timelineFile.empty()
                   ? Json()
                   : Json{{"file", report.timelineFile}, {"saved", callJson({"saveTimelineFile", report.saved})}}},
              {"svg", report.svgFile.empty() ? Json() : Json(report.svgFile)},
              {"accounting", made.accounting}};
    return json.dump(2) + "\n";
}
