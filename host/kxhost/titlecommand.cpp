/*
 * Runs the title command. The options become a TitleRequest, and the outputs are checked twice
 * before anything is rendered: first against each other and against --image and --video, then,
 * once the style is found, against the style folder. The render calls back into readTimeline while
 * the timeline still lives; readTimeline saves the timeline and fills the report's outline and
 * structure problems. The drawing and the JSON summary are built from that report, and the text
 * report goes to standard output. The exit status is 0 only when the render, the timeline and
 * every write went right.
 */
#include "host/kxhost/titlecommand.h"

#include "host/hresults.h"
#include "host/kxhost/arguments.h"
#include "host/kxhost/makecommand.h"
#include "host/kxhost/outputchecks.h"
#include "host/titlereport.h"
#include "host/titlesvg.h"
#include "platform/timelinecheck.h"
#include "platform/timelinexml.h"

#include <iostream>
#include <sstream>

namespace {

// The highest frame rate a format may ask for.
constexpr int kMaxFrameRate = 240;

struct TitleFiles {
    std::string out;
    std::string json;
    std::string svg;

    std::vector<NamedFile> outputs() const { return {{"--out", out}, {"--summary-json", json}, {"--svg", svg}}; }
};

TitleRequest readRequest(const Arguments& arguments)
{
    if (!arguments.operands.empty())
        throw UsageError("title takes only options");
    TitleRequest request;
    request.credits = arguments.has("credits");
    request.preview = arguments.has("preview");
    if (arguments.has("text"))
        request.text = arguments.option("text");
    if (arguments.has("font"))
        request.font = arguments.option("font");
    if (arguments.has("color"))
        request.color = static_cast<ULONG>(wholeNumber(arguments.option("color"), "--color", 0xFFFFFF));
    // Each has() adds as 0 or 1, so giving both --image and --video sums to 2 and is refused.
    const int backgrounds = arguments.has("background-color") + arguments.has("image") + arguments.has("video");
    if (backgrounds > 1)
        throw UsageError("title takes one of --background-color, --image and --video");
    if (arguments.has("background-color"))
        request.backgroundColor =
            static_cast<ULONG>(wholeNumber(arguments.option("background-color"), "--background-color", UINT32_MAX));
    // The host hands its files over by absolute path.
    if (arguments.has("image"))
        request.image = absolutePath(arguments.option("image"));
    if (arguments.has("video"))
        request.video = absolutePath(arguments.option("video"));
    // Without --locale the text "0x409" is parsed exactly like a given value, with 0xFFFF as the
    // maximum handed to wholeNumber.
    request.locale = static_cast<LONG>(wholeNumber(arguments.option("locale", "0x409"), "--locale", 0xFFFF));
    if (arguments.has("frame-rate"))
        request.frameRate = positiveFloat(arguments.option("frame-rate"), "--frame-rate", kMaxFrameRate, "");
    return request;
}

// What the timeline holds, read while the text object still lives.
void readTimeline(IAMTimeline* timeline, const TitleFiles& files, TitleReport& report)
{
    // Set before saving, so the report still has a timeline section when the save fails;
    // reportProblems then judges the saved result.
    report.written = true;
    report.timelineFile = files.out;
    report.saved = saveTimelineFile(timeline, files.out);
    // The structure check runs only when the outline was read, and a failure of either becomes a
    // single structure problem.
    HRESULT hr = outlineTitle(timeline, report.outline);
    if (SUCCEEDED(hr))
        hr = checkTimeline(timeline, report.structureProblems);
    if (FAILED(hr))
        report.structureProblems.push_back("the timeline could not be read: " + describeHresult(hr));
}

// Tells what went wrong, on the error stream; true when nothing did.
bool reportProblems(const TitleReport& report)
{
    bool sound = true;
    if (const std::optional<HostCall>& failure = report.rendered.failure) {
        // A recorded failure whose result is S_FALSE is worded as empty text; any other result is
        // described from its HRESULT.
        std::cerr << "kxhost: " << failure->name
                  << (failure->result == S_FALSE ? " rendered nothing: the text is empty"
                                                 : " failed: " + describeHresult(failure->result))
                  << '\n';
        sound = false;
    }
    return (!report.written || timelineSound(report.timelineFile, report.saved, report.structureProblems)) && sound;
}

std::string drawingTitle(const TitleReport& report)
{
    // For example a style class X from module Y gives "X (Y) — credits" when --credits was given,
    // and "— title" otherwise.
    return report.style.styleClass + " (" + report.style.module + ") \u2014 " + (report.credits ? "credits" : "title");
}

} // namespace

int title(int argc, char** argv)
{
    const Arguments arguments = parseArguments(argc, argv,
                                               {"style", "out", "registry", "summary-json", "svg", "text", "font",
                                                "color", "background-color", "image", "video", "locale", "frame-rate"},
                                               {"credits", "preview"});
    TitleRequest request = readRequest(arguments);
    const TitleFiles files{arguments.option("out"), arguments.option("summary-json"), arguments.option("svg")};
    if (arguments.option("style").empty() || files.out.empty())
        throw UsageError("title needs --style and --out");
    const std::vector<NamedFile> outputs = files.outputs();
    std::vector<NamedFile> named = {{"--image", arguments.option("image")}, {"--video", arguments.option("video")}};
    named.insert(named.end(), outputs.begin(), outputs.end());
    // The inputs sit in the same list as the outputs, so an output naming the image or the video
    // is refused with a UsageError before anything is written.
    checkDistinctFiles(named);
    if (!outputsWritable(outputs))
        return kFailure;
    useRegistry(arguments);

    TitleReport report;
    report.credits = request.credits;
    report.style = findStyle(arguments.option("style"));
    if (!outputsApartFromInputs(outputs, report.style.folder, {}))
        return kFailure;
    report.textClass = request.textClass = findTextClass(report.style);
    // The callback captures files and report by reference and runs inside the render, before the
    // timeline is released.
    report.rendered = renderTitle(request, [&](IAMTimeline* timeline) { readTimeline(timeline, files, report); });

    bool written = true;
    if (report.written && !files.svg.empty()) {
        std::ostringstream subtitle;
        subtitle << report.outline.backgroundKind << " background, " << report.outline.length << " s";
        written = writeFile(files.svg, drawTitle(report.outline, drawingTitle(report), subtitle.str()));
        if (written)
            report.svgFile = files.svg;
    }
    // writeFile runs first, so the JSON is written even after the drawing failed; written stays
    // false once either write has failed.
    if (!files.json.empty())
        written = writeFile(files.json, titleReportJson(report)) && written;
    printTitleReport(report, std::cout);
    // && binds tighter than ?:, so both the report and the writes must be sound for the status to
    // be 0.
    return reportProblems(report) && written ? 0 : kFailure;
}
