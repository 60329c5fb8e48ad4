/*
 * Runs the make command: it reads the command line, refuses outputs that name each other, the
 * project, a project medium or music file, a registered module, or lie in the style or registry
 * folder, loads the project with the options' preferences applied, makes the production, and
 * writes the timeline, drawing and JSON summary. Arguments become a MakeRequest and
 * PreferenceOptions, those shape the Project, and a MakeReport is filled while the style's
 * timeline still exists and then printed and judged. Exit is 0 only when the production, the
 * timeline, the host accounting and every file are sound; a stop signal gives kSignalExitBase plus
 * its number.
 */
#include "host/kxhost/makecommand.h"

#include "host/hresults.h"
#include "host/kxhost/arguments.h"
#include "host/kxhost/outputchecks.h"
#include "host/makemonitor.h"
#include "host/makereport.h"
#include "host/productionsvg.h"
#include "host/projectreader.h"
#include "host/stopsignals.h"
#include "hostapi/userprefflags.h"
#include "platform/outputfile.h"
#include "platform/timelinexml.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>

namespace {

// The longest production --length may ask for.
constexpr int kMaxLength = 1000000;

// What the command line asks for besides the style and the project.
struct MakeRequest {
    std::string style;
    std::string project;
    std::string out;
    std::string json;
    std::string svg;
    bool preview = false;

    // Empty paths stay in the list; each check that takes it skips an empty path.
    std::vector<NamedFile> outputs() const { return {{"--out", out}, {"--summary-json", json}, {"--svg", svg}}; }
};

MakeRequest readRequest(const Arguments& arguments)
{
    if (!arguments.operands.empty())
        throw UsageError("make takes only options");
    // Brace order must follow the field order: style, project, out, json, svg, preview.
    MakeRequest request{arguments.option("style"), arguments.option("project"), arguments.option("out"),
                        arguments.option("summary-json"), arguments.option("svg"), arguments.has("preview")};
    if (request.style.empty() || request.project.empty() || request.out.empty())
        throw UsageError("make needs --style, --project and --out");
    std::vector<NamedFile> files = request.outputs();
    // The project goes first, so a clash is reported as "--project and --out name the same file".
    files.insert(files.begin(), {"--project", request.project});
    checkDistinctFiles(files);
    return request;
}

// The preferences the options give, which replace the project's: --flags
// the whole word; --length and --shuffle their values, with the bits that
// make the style read them.
struct PreferenceOptions {
    std::optional<UINT> flags;
    std::optional<float> length;
    std::optional<double> shuffle;
    std::optional<UINT> seed;
};

PreferenceOptions readPreferences(const Arguments& arguments)
{
    PreferenceOptions options;
    if (arguments.has("flags"))
        options.flags = static_cast<UINT>(wholeNumber(arguments.option("flags"), "--flags", UINT32_MAX));
    if (arguments.has("length"))
        options.length = positiveFloat(arguments.option("length"), "--length", kMaxLength, " seconds");
    if (arguments.has("shuffle")) {
        // seconds is used only as a number reader; NaN and anything outside -1..1 fail the negated
        // test.
        const double level = seconds(arguments.option("shuffle"), "--shuffle");
        if (!(level >= -1 && level <= 1))
            throw UsageError("--shuffle must be a level from -1 to 1");
        options.shuffle = level;
    }
    if (arguments.has("seed"))
        options.seed = static_cast<UINT>(wholeNumber(arguments.option("seed"), "--seed", UINT32_MAX));
    return options;
}

void applyPreferences(const PreferenceOptions& options, Preferences& preferences)
{
    // Assigned first so the bits set below survive it, e.g. "--flags 0 --length 30" ends with
    // kPrefUserLength set.
    if (options.flags)
        preferences.flags = *options.flags;
    if (options.length) {
        preferences.userLength = *options.length;
        preferences.flags |= kPrefUserLength;
    }
    if (options.shuffle) {
        preferences.shuffle = *options.shuffle;
        preferences.flags |= kPrefShuffleGiven;
    }
    // The seed sets no flag bit; it only replaces the project's value.
    if (options.seed)
        preferences.seed = *options.seed;
}

} // namespace

std::string absolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // On failure the path is returned unchanged; lexically_normal drops "." and ".." without
    // reading the disk, e.g. "/a/b/../c" becomes "/a/c".
    return error ? path : absolute.lexically_normal().string();
}

namespace {

// The files the project names, which the make reads.
std::vector<NamedFile> projectFiles(const Project& project)
{
    std::vector<NamedFile> files;
    for (const Medium& medium : project.media)
        files.push_back({"the project's medium", medium.file});
    for (const std::string& source : project.music.sources)
        files.push_back({"the project's music file", source});
    return files;
}

// What the timeline holds, read while the style still lives.
void readTimeline(IAMTimeline* timeline, const MakeRequest& request, MakeReport& report, ProductionOutline& outline)
{
    // written is set before the save, so reportProblems checks the save's result even when it
    // failed.
    report.written = true;
    report.timelineFile = request.out;
    report.saved = saveTimelineFile(timeline, request.out);
    inspectProduction(timeline, report, outline);
}

} // namespace

bool timelineSound(const std::string& file, HRESULT saved, const std::vector<std::string>& structureProblems)
{
    bool sound = true;
    if (FAILED(saved)) {
        std::cerr << "kxhost: cannot write " << file << ": " << describeHresult(saved) << '\n';
        sound = false;
    }
    // Every structure problem is printed, not only the first.
    for (const std::string& problem : structureProblems) {
        std::cerr << "kxhost: timeline structure: " << problem << '\n';
        sound = false;
    }
    return sound;
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::string problem;
    if (writeWholeFile(path, text, problem))
        return true;
    // problem already holds the path and the reason.
    std::cerr << "kxhost: cannot write " << problem << '\n';
    return false;
}

namespace {

std::string drawingTitle(const MakeReport& report, const Project& project)
{
    // The title joins style class, module and the project's file name with an em dash, e.g. "Fade
    // (fade.so) — trip.xml".
    return report.style.styleClass + " (" + report.style.module + ") \u2014 " +
           std::filesystem::path(project.file).filename().string();
}

// Tells what went wrong, on the error stream; true when nothing did.
bool reportProblems(const MakeReport& report)
{
    const MadeProduction& made = report.made;
    bool sound = true;
    // A failure of a cancelled run is not reported here; make reports the cancellation itself.
    if (made.failure && !made.cancelRequested) {
        std::cerr << "kxhost: " << made.failure->name << " failed: " << describeFailure(report) << '\n';
        sound = false;
    }
    if (report.written && !timelineSound(report.timelineFile, report.saved, report.structureProblems))
        sound = false;
    // Any open accounting entry makes the run unsound.
    for (const std::string& open : made.accounting) {
        std::cerr << "kxhost: host accounting: " << open << '\n';
        sound = false;
    }
    return sound;
}

} // namespace

namespace {

// Runs the job with a progress bar and the stop signals watched; what the timeline
// holds goes into the report, and its drawing when one is asked for.
MadeProduction makeProduction(Project project, const MakeRequest& request, MakeReport& report, std::string& drawing)
{
    // The project is moved into the job; report.style must already hold the found style's class
    // id.
    MakeJob job(std::move(project), report.style.clsid, request.preview);
    MakeMonitor monitor(job, std::cerr, isatty(STDERR_FILENO));
    // Each progress event from the host goes to the monitor, which draws the bar on the error
    // stream.
    job.host().onFire([&monitor](LONG progress, LONG total) { monitor.fired(progress, total); });
    ProductionOutline outline;
    // The callback runs while the timeline exists; the drawing reads the project from the job
    // because project was moved into it.
    MadeProduction made = job.run([&](IAMTimeline* timeline) {
        readTimeline(timeline, request, report, outline);
        if (!request.svg.empty())
            drawing = drawProduction(outline, job.host().project().music, drawingTitle(report, job.host().project()),
                                     summaryLine(report.summary));
    });
    // The monitor is stopped before cancelRequested is read and before anything else is written to
    // the error stream.
    monitor.stop();
    // A signal that came as the job ended is not lost.
    made.cancelRequested = job.cancelRequested();
    return made;
}

// The drawing and the JSON summary, as asked for; false when one could not
// be written.
bool writeFiles(const MakeRequest& request, const std::string& drawing, MakeReport& report)
{
    bool written = true;
    if (!drawing.empty()) {
        // svgFile is set only when the drawing was written, and the JSON is written after, so it
        // names a drawing only when one exists.
        written = writeFile(request.svg, drawing);
        if (written)
            report.svgFile = request.svg;
    }
    if (!request.json.empty())
        written = writeFile(request.json, reportJson(report)) && written;
    return written;
}

} // namespace

int make(int argc, char** argv)
{
    const Arguments arguments =
        parseArguments(argc, argv,
                       {"style", "project", "out", "registry", "summary-json", "svg", "length", "seed", "shuffle",
                        "flags"},
                       {"preview"});
    // The request is read first, so a missing --style, --project or --out is reported before a bad
    // number.
    const MakeRequest request = readRequest(arguments);
    const PreferenceOptions preferences = readPreferences(arguments);
    // Outputs are checked before the project is loaded, so an unusable output costs no loading.
    if (!outputsWritable(request.outputs()))
        return kFailure;
    Project project = loadProject(absolutePath(request.project));
    applyPreferences(preferences, project.preferences);
    // KX_REGISTRY is set before findStyle and before the registry folder and module checks below,
    // so all of them use the named registry.
    useRegistry(arguments);

    MakeReport report;
    report.project = project.file;
    report.projectHasMedia = !project.media.empty();
    report.style = findStyle(request.style);
    // The style folder is known only once findStyle has run, which is why this check comes after
    // it.
    if (!outputsApartFromInputs(request.outputs(), report.style.folder, projectFiles(project)))
        return kFailure;

    std::string drawing;
    report.made = makeProduction(std::move(project), request, report, drawing);
    const bool filesWritten = writeFiles(request, drawing, report);
    // The report is printed even when the run failed or was cancelled.
    printReport(report, std::cout);
    const bool sound = reportProblems(report);
    // A stop signal ends the run as cancelled, even when it came too late to
    // stop the production.
    if (report.made.cancelRequested) {
        std::cerr << "kxhost: cancelled\n";
        return kSignalExitBase + SignalCatch::caught();
    }
    return sound && filesWritten ? 0 : kFailure;
}
