// kxhost: the test host on the command line. Its commands are the table
// kCommands below; `kxhost --help` lists them.
#include "effectspecs/scrambledxml.h"
#include "host/hresults.h"
#include "host/kxhost/arguments.h"
#include "host/kxhost/makecommand.h"
#include "host/kxhost/titlecommand.h"
#include "host/pluginlibrary.h"
#include "host/projectgenerator.h"
#include "host/projectreader.h"
#include "host/projectsummary.h"
#include "host/stopsignals.h"
#include "host/stylecatalog.h"
#include "platform/guid.h"
#include "platform/moduleresources.h"
#include "platform/registry.h"
#include "platform/widestring.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The exit code for a command line that cannot be used, returned by runCaught; failures of the
// work itself use kFailure, 1.
constexpr int kUsage = 2;

// The registry kxhost looked in lists no style: perhaps not the one meant.
void explainNoStyles()
{
    // Used both when styles finds an empty list and when a style lookup fails because nothing is
    // registered, so both give the same hint.
    std::cerr << "kxhost: " << noStylesRegistered() << "\n"
              << "kxhost: name the registry with --registry DIR or in KX_REGISTRY; scripts/demo.sh registers its "
                 "plug-ins in " KX_DEMO_REGISTRY "\n";
}

int check(int argc, char** argv)
{
    // With no known options or switches, any "--word" already throws "unknown option" in
    // parseArguments, so only the operand count is left to check.
    const Arguments arguments = parseArguments(argc, argv, {});
    if (arguments.operands.size() != 1 || !arguments.options.empty())
        throw UsageError("check takes one project file");
    describeProject(loadProject(arguments.operands[0]), std::cout);
    return 0;
}

void reportUnwritableRegistry(LONG error)
{
    // The registry reports a Win32 error code; HRESULT_FROM_WIN32 turns it into the form
    // describeHresult phrases.
    std::cerr << "kxhost: the registry could not be written: " << describeHresult(HRESULT_FROM_WIN32(error)) << '\n';
}

// Every plug-in is tried; the exit code tells whether all succeeded. What
// they change lands in the registry together when the last is done: a stop on
// the way, or a registry that cannot be staged, leaves it as it was.
int runRegistration(int argc, char** argv, bool registering)
{
    const Arguments arguments = parseArguments(argc, argv, {"registry"});
    if (arguments.operands.empty())
        throw UsageError(std::string(registering ? "register" : "unregister") + " needs at least one plug-in");
    // KX_REGISTRY is set before the transaction is constructed, so the transaction works on the
    // named registry.
    useRegistry(arguments);
    RegistryTransaction transaction;
    // A registry that cannot be staged stops the command before any plug-in is loaded.
    if (const LONG begun = transaction.status(); begun != ERROR_SUCCESS) {
        reportUnwritableRegistry(begun);
        return kFailure;
    }
    int status = 0;
    // A failing plug-in does not end the loop: the rest are still tried, and status, once
    // kFailure, stays so.
    for (const std::string& path : arguments.operands) {
        try {
            const PluginLibrary plugin(path);
            const HRESULT hr = registering ? plugin.registerServer() : plugin.unregisterServer();
            if (FAILED(hr)) {
                std::cerr << "kxhost: " << path << ": " << (registering ? "DllRegisterServer" : "DllUnregisterServer")
                          << " failed: " << describeHresult(hr) << '\n';
                status = kFailure;
            } else {
                std::cout << (registering ? "registered " : "unregistered ") << plugin.path() << '\n';
            }
        } catch (const PluginError& error) {
            std::cerr << "kxhost: " << error.what() << '\n';
            status = kFailure;
        }
    }
    // Commit happens even when some plug-ins failed, so the changes of those that succeeded are
    // stored; a failed commit turns the exit into kFailure.
    if (const LONG stored = transaction.commit(); stored != ERROR_SUCCESS) {
        reportUnwritableRegistry(stored);
        status = kFailure;
    }
    return status;
}

int registerPlugins(int argc, char** argv)
{
    return runRegistration(argc, argv, true);
}

int unregisterPlugins(int argc, char** argv)
{
    return runRegistration(argc, argv, false);
}

int styles(int argc, char** argv)
{
    const Arguments arguments = parseArguments(argc, argv, {"registry", "locale"});
    if (!arguments.operands.empty())
        throw UsageError("styles takes no plug-in");
    useRegistry(arguments);
    // The locale defaults to 0x409 and is capped at 0xFFFF, so the cast to ULONG keeps the value.
    const ULONG locale = static_cast<ULONG>(wholeNumber(arguments.option("locale", "0x409"), "--locale", 0xFFFF));
    const std::vector<RegisteredStyle> found = registeredStyles(locale);
    // An empty list still exits 0; only the hint goes to the error stream.
    if (found.empty())
        explainNoStyles();
    int status = 0;
    for (const RegisteredStyle& style : found) {
        // A style that could not be read is reported and skipped, and the others are still listed,
        // but the exit becomes kFailure.
        if (FAILED(style.result)) {
            std::cerr << "kxhost: style " << guidToText(style.clsid) << ": " << describeHresult(style.result) << '\n';
            status = kFailure;
            continue;
        }
        // std::left stays set on cout, while each setw applies only to the field after it, padding
        // the id to 5 and the module to 16 columns.
        std::cout << std::left << std::setw(5) << style.styleId << "  " << std::setw(16) << style.module << "  "
                  << guidToText(style.clsid) << "  " << style.name << "\n       " << style.description << '\n';
    }
    return status;
}

void printResource(const std::vector<ModuleResource>& resources, const char* type, const char* title,
                   const std::string& path)
{
    // The resource looked for is the one of the given type named "1"; without it a
    // ModuleResourceError ends the command through runCaught with exit 1.
    const ModuleResource* resource = findResource(resources, type, "1");
    if (!resource)
        throw ModuleResourceError(path + ": has no " + title);
    std::cout << title << " (" << type << " 1)\n" << resource->content << '\n';
}

int info(int argc, char** argv)
{
    const Arguments arguments = parseArguments(argc, argv, {});
    if (arguments.operands.size() != 1 || !arguments.options.empty())
        throw UsageError("info takes one plug-in");
    const std::string& path = arguments.operands[0];
    const std::vector<ModuleResource> resources = readModuleResources(path);
    // The plug-in line is printed before either resource is looked up, so it appears even when one
    // is missing.
    std::cout << "Plug-in: " << path << "\n\n";
    printResource(resources, "VERSIONINFO", "Version block", path);
    std::cout << '\n';
    printResource(resources, "TYPELIB", "Type library", path);
    return 0;
}

int generate(int argc, char** argv)
{
    const Arguments arguments = parseArguments(argc, argv, {"videos", "pictures", "music-seconds", "out", "seed"});
    if (!arguments.operands.empty())
        throw UsageError("generate takes only options");
    ProjectSize size;
    const int maxMedia = static_cast<int>(kMaxListEntries);
    // option gives "" when --videos is absent and wholeNumber refuses "", so --videos, --pictures
    // and --music-seconds are required in effect; both counts are capped at kMaxListEntries.
    size.videos = static_cast<int>(wholeNumber(arguments.option("videos"), "--videos", maxMedia));
    size.pictures = static_cast<int>(wholeNumber(arguments.option("pictures"), "--pictures", maxMedia));
    size.musicSeconds = seconds(arguments.option("music-seconds"), "--music-seconds");
    // Only the seed has a default, 1, so the same sizes give the same project unless --seed
    // differs.
    size.seed = static_cast<uint32_t>(wholeNumber(arguments.option("seed", "1"), "--seed", UINT32_MAX));
    const std::string out = arguments.option("out");
    // --out is checked after the numbers, so a bad number is reported before a missing --out.
    if (out.empty())
        throw UsageError("generate needs --out FILE");
    generateProject(size, out);
    std::cout << "wrote " << out << ": " << size.videos << " videos, " << size.pictures << " pictures, "
              << size.musicSeconds << " s of music\n";
    return 0;
}

int scramble(int argc, char** argv)
{
    const Arguments arguments = parseArguments(argc, argv, {});
    if (arguments.operands.size() != 2 || !arguments.options.empty())
        throw UsageError("scramble needs IN and OUT");
    std::string error;
    // Both paths are turned from UTF-8 into wide strings; on false scrambleXml leaves its reason
    // in error.
    if (scrambleXml(utf8ToWide(arguments.operands[0]), utf8ToWide(arguments.operands[1]), error))
        return 0;
    std::cerr << "kxhost: " << error << '\n';
    return kFailure;
}

struct Command {
    const char* name;
    // What follows "kxhost NAME", and what the command does; a line break
    // starts a line under the first.
    const char* usage;
    const char* explanation;
    // Each handler gets the whole argv, with argv[1] its own name, and returns the exit code.
    int (*run)(int argc, char** argv);
};

// The order of this table is the order of the usage lines and of the explanations.
const Command kCommands[] = {
    {"check", "PROJECT", "validate a project file and print what it holds", check},
    {"register", "[--registry DIR] PLUGIN...", "run the plug-ins' registration against the registry", registerPlugins},
    {"unregister", "[--registry DIR] PLUGIN...", "run the plug-ins' unregistration against the registry",
     unregisterPlugins},
    {"styles", "[--registry DIR] [--locale ID]", "list the registered styles in the language ID (default 0x409)",
     styles},
    {"info", "PLUGIN", "print a plug-in's version block and type library", info},
    {"generate", "--videos N --pictures M --music-seconds S --out FILE [--seed N]",
     "write a synthetic project of that size (pictures beside it)", generate},
    {"scramble", "IN OUT", "write the scrambled form of the XML description IN to OUT", scramble},
    {"make",
     "--style NAME|ID --project FILE --out FILE.xtl [--registry DIR]\n"
     "[--summary-json FILE] [--svg FILE] [--preview] [--length SECONDS]\n"
     "[--seed N] [--shuffle LEVEL] [--flags WORD]",
     "make a production of the project in the style (class or module name, or style id)\n"
     "and write its timeline; --summary-json and --svg write the summary and a drawing,\n"
     "--preview writes a preview; --length, --seed, --shuffle and --flags replace the\n"
     "project's preferences",
     make},
    {"title",
     "--style NAME|ID --out FILE.xtl [--credits] [--text TEXT] [--font LOGFONT]\n"
     "[--color 0xRRGGBB] [--background-color 0xAARRGGBB | --image FILE | --video FILE]\n"
     "[--locale ID] [--preview] [--frame-rate F] [--registry DIR]\n"
     "[--svg FILE] [--summary-json FILE]",
     "render the style's title (or, with --credits, its credits) and write its timeline;\n"
     "--text, --font, --color and one of --background-color, --image and --video give the\n"
     "host's own settings; --summary-json and --svg write the summary and a drawing",
     title},
};

const char kUsageFooter[] = "The registry is the folder KX_REGISTRY names unless --registry names one.\n"
                            "kxhost COMMAND --help shows the command's usage, kxhost --version the version.\n";

// Writes `text` with every line after the first indented by `indent` spaces.
void printIndented(std::ostream& out, const char* text, size_t indent)
{
    // After each line break the indent is written, so the further lines of a usage or explanation
    // start under the first line's text.
    for (const char* c = text; *c; ++c) {
        out << *c;
        if (*c == '\n')
            out << std::string(indent, ' ');
    }
    out << '\n';
}

// "kxhost make --style ..." with its further lines under the options, after
// `lead` ("usage: " or as many spaces).
void printUsageLines(std::ostream& out, const Command& command, const std::string& lead)
{
    // The length of this lead is the indent for the further lines: "usage: kxhost make " is 19
    // characters, so make's second usage line starts at column 19.
    const std::string start = lead + "kxhost " + command.name + " ";
    out << start;
    printIndented(out, command.usage, start.size());
}

void printExplanation(std::ostream& out, const Command& command)
{
    // Two spaces plus a name padded to 12 make 14 columns, the same indent printIndented gives the
    // explanation's further lines.
    out << "  " << std::left << std::setw(12) << command.name;
    printIndented(out, command.explanation, 14);
}

void printUsage(std::ostream& out)
{
    // Only the first command gets "usage: "; the others get seven spaces so all the "kxhost" words
    // line up.
    const char* lead = "usage: ";
    for (const Command& command : kCommands) {
        printUsageLines(out, command, lead);
        lead = "       ";
    }
    for (const Command& command : kCommands)
        printExplanation(out, command);
    out << kUsageFooter;
}

void printCommandUsage(std::ostream& out, const Command& command)
{
    printUsageLines(out, command, "usage: ");
    printExplanation(out, command);
}

bool asksForHelp(int argc, char** argv)
{
    // Looks from argv[2] on, with min keeping the start inside argv when argc is 0 or 1; every
    // word counts, so "--help" given as an option's value also asks for help.
    return std::any_of(argv + std::min(argc, 2), argv + argc,
                       [](const char* word) { return std::strcmp(word, "--help") == 0; });
}

int run(int argc, char** argv)
{
    // With no command the name is empty, which no table row matches, so the error below says "no
    // command".
    const std::string name = argc > 1 ? argv[1] : "";
    if (name == "--help") {
        printUsage(std::cout);
        return 0;
    }
    if (name == "--version") {
        std::cout << "kxhost " KX_VERSION "\n";
        return 0;
    }
    for (const Command& command : kCommands) {
        if (name != command.name)
            continue;
        // Help is checked before the command runs, so "kxhost make --help" prints make's usage
        // even without its required options.
        if (!asksForHelp(argc, argv))
            return command.run(argc, argv);
        printCommandUsage(std::cout, command);
        return 0;
    }
    throw UsageError(name.empty() ? "no command" : "unknown command " + name);
}

// Standard output that could not take everything (a full disk, a closed
// pipe's reader gone) must not end as success.
int checkedOutput(int status)
{
    // errno is cleared so a value left by earlier calls is not reported as the cause.
    errno = 0;
    // flush returns the stream, which tests false once any earlier write to cout failed as well as
    // this flush.
    if (std::cout.flush())
        return status;
    std::cerr << "kxhost: cannot write to standard output" << (errno ? std::string(": ") + std::strerror(errno) : "")
              << '\n';
    // A nonzero status is kept as it is; only a success is turned into kFailure.
    return status == 0 ? kFailure : status;
}

int runCaught(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "kxhost: " << error.what() << '\n';
        // A usage error prints the whole usage to the error stream, so standard output stays free
        // of it.
        printUsage(std::cerr);
        return kUsage;
    } catch (const StyleLookupError& error) {
        // nothingRegistered gives the same hint as styles does for an empty list, instead of the
        // lookup's message.
        if (error.nothingRegistered)
            explainNoStyles();
        else
            std::cerr << "kxhost: " << error.what() << '\n';
        return kFailure;
    } catch (const ProjectError& error) {
        std::cerr << "kxhost: " << error.what() << '\n';
        return kFailure;
    } catch (const ModuleResourceError& error) {
        std::cerr << "kxhost: " << error.what() << '\n';
        return kFailure;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit fails the write instead of ending kxhost, so that what
    // was begun is removed and the failure said.
    std::signal(SIGXFSZ, SIG_IGN);
    // The stop signals are watched before any command runs, so make can treat Ctrl-C, SIGTERM or
    // SIGHUP as a cancellation.
    stopOnSignals();
    // checkedOutput wraps every path out of runCaught, so a failed write to standard output also
    // fails the usage and error paths that would otherwise end 0.
    return checkedOutput(runCaught(argc, argv));
}
