#include "host/titlereport.h"

#include "host/hresults.h"
#include "platform/guid.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

std::string hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string secondsText(double value)
{
    std::ostringstream text;
    text << value << " s";
    return text.str();
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string backgroundLine(const TitleOutline& o)
{
    if (o.backgroundKind.empty())
        return "none";
    if (o.backgroundKind == "colour")
        return "colour " + hex(o.backgroundColour, 8);
    std::string line = o.backgroundKind;
    if (!o.backgroundSource.empty())
        line += " " + o.backgroundSource;
    if (o.hasColourClip)
        line += " over colour " + hex(o.backgroundColour, 8);
    return line;
}

Json tablesJson(const std::vector<TitleTable>& tables)
{
    Json json = Json::object();
    for (const TitleTable& table : tables) {
        Json keys = Json::array();
        for (const TitleKey& key : table.keys)
            keys.push_back({{"time", key.time}, {"value", key.value}, {"interpolated", key.interpolated}});
        json[table.name] = keys;
    }
    return json;
}

Json callsJson(const std::vector<HostCall>& calls)
{
    Json json = Json::array();
    for (const HostCall& call : calls)
        json.push_back({{"call", call.name}, {"hresult", hex(static_cast<uint32_t>(call.result), 8)}});
    return json;
}

} // namespace

std::string tableLine(const TitleTable& table)
{
    // A long table shows its first keys and its last.
    constexpr size_t kShownKeys = 4;
    std::string line = table.name;
    const size_t count = table.keys.size();
    for (size_t i = 0; i < count; ++i) {
        if (count > kShownKeys + 1 && i == kShownKeys - 1) {
            line += ", ... (" + std::to_string(count) + " keys)";
            i = count - 1;
        }
        const TitleKey& key = table.keys[i];
        line += (i ? ", " : " ") + secondsText(key.time) + " " + (key.interpolated ? "~" : "") + key.value;
    }
    return line;
}

void printTitleReport(const TitleReport& report, std::ostream& out)
{
    const TitleOutline& o = report.outline;
    out << "Style:        " << report.style.styleClass << " (" << report.style.module << "), "
        << (report.credits ? "credits" : "title") << " of " << report.rendered.internalName << " "
        << guidToText(report.textClass) << '\n';
    if (!report.written) {
        out << "Rendered:     nothing\n";
        return;
    }
    out << "Length:       " << secondsText(o.length) << "; GetDuration " << secondsText(report.rendered.duration)
        << '\n';
    out << "Background:   " << backgroundLine(o) << '\n';
    out << "Text:         " << o.text << " in " << o.font << ", colour " << hex(o.textColour, 6) << '\n';
    if (o.tables.empty())
        out << "Animations:   none\n";
    for (size_t i = 0; i < o.tables.size(); ++i)
        out << (i ? "              " : "Animations:   ") << tableLine(o.tables[i]) << '\n';
    out << "Foreground:   " << (o.foreground.empty() ? "none" : "animation " + o.foreground) << '\n';
    out << "Effects:      " << (o.effects.empty() ? "none" : joined(o.effects)) << '\n';
    out << "Audio clip:   "
        << (o.audioClip.empty() ? "none"
                                : o.audioClip + ", " + secondsText(o.audioStart) + " to " + secondsText(o.audioStop))
        << '\n';
    out << "Structure:    "
        << (report.structureProblems.empty() ? "passes the timeline's structure check"
                                             : std::to_string(report.structureProblems.size()) + " problems")
        << '\n';
    if (!report.timelineFile.empty())
        out << "Timeline:     " << report.timelineFile << '\n';
    if (!report.svgFile.empty())
        out << "Drawing:      " << report.svgFile << '\n';
}

std::string titleReportJson(const TitleReport& report)
{
    const TitleOutline& o = report.outline;
    Json json{{"style",
               {{"class", report.style.styleClass},
                {"module", report.style.module},
                {"clsid", guidToText(report.style.clsid)},
                {"textClass", guidToText(report.textClass)},
                {"textObject", report.rendered.internalName}}},
              {"sequence", report.credits ? "credits" : "title"},
              {"calls", callsJson(report.rendered.calls)},
              {"succeeded", report.rendered.succeeded()},
              {"rendered", report.written}};
    if (report.written) {
        json["length"] = o.length;
        json["duration"] = report.rendered.duration;
        json["background"] = {{"kind", o.backgroundKind},
                              {"source", o.backgroundSource},
                              {"colour", o.hasColourClip ? Json(hex(o.backgroundColour, 8)) : Json()}};
        json["text"] = {{"string", o.text}, {"font", o.font}, {"colour", hex(o.textColour, 6)}};
        json["tables"] = tablesJson(o.tables);
        json["foreground"] = o.foreground;
        json["effects"] = o.effects;
        json["audioClip"] =
            o.audioClip.empty() ? Json() : Json{{"file", o.audioClip}, {"start", o.audioStart}, {"stop", o.audioStop}};
        json["structureProblems"] = report.structureProblems;
        json["timelineFile"] = report.timelineFile;
        json["svgFile"] = report.svgFile;
    }
    return json.dump(2) + "\n";
}
