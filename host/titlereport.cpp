/*
 * Turns a TitleReport into a short summary for a person and a JSON document. Both begin with the
 * style, its text class and whether the sequence is a title or credits. When nothing was written,
 * the text form stops after that line; the JSON form still lists each host call with its HRESULT
 * but leaves out the outline. Otherwise the outline follows in the same order in both forms:
 * length, background, text, tables, foreground, effects, audio clip, structure check and files. In
 * the text form, the outline's strings and the file names pass through shownText.
 */
#include "host/titlereport.h"

#include "host/hresults.h"
#include "host/jsonsummary.h"
#include "host/terminaltext.h"
#include "platform/guid.h"

#include <cstdio>
#include <sstream>

namespace {

// The "*" takes the width from digits, so hex(0xFF, 6) gives "0x0000FF". Sixteen bytes hold "0x",
// eight digits and the terminator.
std::string hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Uses the stream's default formatting, so 1.5 prints as "1.5 s" and 2.0 as "2 s".
std::string secondsText(double value)
{
    std::ostringstream text;
    text << value << " s";
    return text.str();
}

// Puts a separator only between names: {"Blur", "Glow"} gives "Blur, Glow", and an empty list
// gives "".
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// A colour background shows only its colour. Any other kind shows its source and, when the track
// also holds a colour clip, the colour under it, as in "picture a.jpg over colour 0xFF000000".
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

// Each table becomes a member named after the table, holding an array with one object per key in
// the table's order.
void putTables(JsonWriter& json, const std::vector<TitleTable>& tables)
{
    json.Key("tables");
    json.StartObject();
    for (const TitleTable& table : tables) {
        json.Key(table.name.c_str());
        json.StartArray();
        for (const TitleKey& key : table.keys) {
            json.StartObject();
            member(json, "time", key.time);
            member(json, "value", key.value);
            member(json, "interpolated", key.interpolated);
            json.EndObject();
        }
        json.EndArray();
    }
    json.EndObject();
}

void putCalls(JsonWriter& json, const std::vector<HostCall>& calls)
{
    json.Key("calls");
    json.StartArray();
    for (const HostCall& call : calls) {
        json.StartObject();
        member(json, "call", call.name);
        // The HRESULT is shown as unsigned eight-digit hex, so E_FAIL appears as 0x80004005.
        member(json, "hresult", hex(static_cast<uint32_t>(call.result), 8));
        json.EndObject();
    }
    json.EndArray();
}

// Writes members into the object the caller has already opened. The background colour is null
// rather than a number when there is no colour clip, and audioClip is null when no file was read.
void putOutline(JsonWriter& json, const TitleReport& report)
{
    const TitleOutline& o = report.outline;
    member(json, "length", o.length);
    member(json, "duration", report.rendered.duration);
    json.Key("background");
    json.StartObject();
    member(json, "kind", o.backgroundKind);
    member(json, "source", o.backgroundSource);
    if (o.hasColourClip)
        member(json, "colour", hex(o.backgroundColour, 8));
    else
        nullMember(json, "colour");
    json.EndObject();
    json.Key("text");
    json.StartObject();
    member(json, "string", o.text);
    member(json, "font", o.font);
    // Six digits is a minimum width, so a value above 0xFFFFFF prints all of its digits.
    member(json, "colour", hex(o.textColour, 6));
    json.EndObject();
    putTables(json, o.tables);
    member(json, "foreground", o.foreground);
    member(json, "effects", o.effects);
    if (o.audioClip.empty()) {
        nullMember(json, "audioClip");
    } else {
        json.Key("audioClip");
        json.StartObject();
        member(json, "file", o.audioClip);
        member(json, "start", o.audioStart);
        member(json, "stop", o.audioStop);
        json.EndObject();
    }
    member(json, "structureProblems", report.structureProblems);
    member(json, "timelineFile", report.timelineFile);
    member(json, "svgFile", report.svgFile);
}

} // namespace

std::string tableLine(const TitleTable& table)
{
    // A long table shows its first keys and its last.
    constexpr size_t kShownKeys = 4;
    std::string line = table.name;
    const size_t count = table.keys.size();
    for (size_t i = 0; i < count; ++i) {
        // With more than five keys, keys 0 to 2 are written, then the ellipsis with the count,
        // then the loop jumps to the last key. Eight keys therefore show keys 0, 1, 2, "... (8
        // keys)" and key 7. Five keys or fewer are all shown.
        if (count > kShownKeys + 1 && i == kShownKeys - 1) {
            line += ", ... (" + std::to_string(count) + " keys)";
            i = count - 1;
        }
        const TitleKey& key = table.keys[i];
        // The first key follows the name after a space and the later ones follow commas.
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
    // Without a written timeline only the style line is printed, since the outline would be empty.
    if (!report.written) {
        out << "Rendered:     nothing\n";
        return;
    }
    // The text, the font and the files come from the command line or the
    // style's description: shown with their control characters escaped.
    out << "Length:       " << secondsText(o.length) << "; GetDuration " << secondsText(report.rendered.duration)
        << '\n';
    out << "Background:   " << shownText(backgroundLine(o)) << '\n';
    out << "Text:         " << shownText(o.text) << " in " << shownText(o.font) << ", colour " << hex(o.textColour, 6)
        << '\n';
    if (o.tables.empty())
        out << "Animations:   none\n";
    // Each table gets its own row, and rows after the first are indented to line up under the
    // label.
    for (size_t i = 0; i < o.tables.size(); ++i)
        out << (i ? "              " : "Animations:   ") << shownText(tableLine(o.tables[i])) << '\n';
    out << "Foreground:   " << (o.foreground.empty() ? "none" : "animation " + shownText(o.foreground)) << '\n';
    out << "Effects:      " << (o.effects.empty() ? "none" : shownText(joined(o.effects))) << '\n';
    out << "Audio clip:   "
        << (o.audioClip.empty()
                ? "none"
                : shownText(o.audioClip) + ", " + secondsText(o.audioStart) + " to " + secondsText(o.audioStop))
        << '\n';
    // Only the number of problems is shown here; the JSON lists each one.
    out << "Structure:    "
        << (report.structureProblems.empty() ? "passes the timeline's structure check"
                                             : std::to_string(report.structureProblems.size()) + " problems")
        << '\n';
    if (!report.timelineFile.empty())
        out << "Timeline:     " << shownText(report.timelineFile) << '\n';
    if (!report.svgFile.empty())
        out << "Drawing:      " << shownText(report.svgFile) << '\n';
}

// "rendered" is report.written, which is separate from "succeeded" as worked out from the calls.
// The outline's members are added only when a timeline was written.
std::string titleReportJson(const TitleReport& report)
{
    JsonSummary summary;
    JsonWriter& json = summary.json();
    json.StartObject();
    json.Key("style");
    json.StartObject();
    styleMembers(json, report.style);
    member(json, "textClass", guidToText(report.textClass));
    member(json, "textObject", report.rendered.internalName);
    json.EndObject();
    member(json, "sequence", report.credits ? "credits" : "title");
    putCalls(json, report.rendered.calls);
    member(json, "succeeded", report.rendered.succeeded());
    member(json, "rendered", report.written);
    if (report.written)
        putOutline(json, report);
    json.EndObject();
    return summary.text();
}
