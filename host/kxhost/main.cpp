// kxhost: the test host on the command line.
//   kxhost check PROJECT                       validates a project file and prints what it holds
//   kxhost register [--registry DIR] PLUGIN... registers plug-ins
//   kxhost unregister [--registry DIR] PLUGIN...
//   kxhost styles [--registry DIR] [--locale ID]
//   kxhost info PLUGIN                         the plug-in's version block and type library
//   kxhost generate --videos N --pictures M --music-seconds S --out FILE [--seed N]
//   kxhost scramble IN OUT                     writes the scrambled form of a description file
//   kxhost make --style NAME|ID --project FILE --out FILE.xtl ...
//                                              makes a production (makecommand.h)
//   kxhost title --style NAME|ID --out FILE.xtl ...
//                                              renders a title or credits (titlecommand.h)
#include "effectspecs/scrambledxml.h"
#include "host/hresults.h"
#include "host/kxhost/arguments.h"
#include "host/kxhost/makecommand.h"
#include "host/kxhost/titlecommand.h"
#include "host/pluginlibrary.h"
#include "host/projectgenerator.h"
#include "host/projectreader.h"
#include "host/projectsummary.h"
#include "host/stylecatalog.h"
#include "platform/guid.h"
#include "platform/moduleresources.h"
#include "platform/registrystore.h"
#include "platform/widestring.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kUsage = 2;

// The usage is these lines, the make command's, then the explanations.
const char kUsageLines[] =
    "usage: kxhost check PROJECT\n"
    "       kxhost register [--registry DIR] PLUGIN...\n"
    "       kxhost unregister [--registry DIR] PLUGIN...\n"
    "       kxhost styles [--registry DIR] [--locale ID]\n"
    "       kxhost info PLUGIN\n"
    "       kxhost generate --videos N --pictures M --music-seconds S --out FILE [--seed N]\n"
    "       kxhost scramble IN OUT\n";
const char kUsageExplained[] =
    "  check       validate a project file and print what it holds\n"
    "  register    run the plug-ins' registration against the registry\n"
    "  unregister  run the plug-ins' unregistration against the registry\n"
    "  styles      list the registered styles in the language ID (default 0x409)\n"
    "  info        print a plug-in's version block and type library\n"
    "  generate    write a synthetic project of that size (pictures beside it)\n"
    "  scramble    write the scrambled form of the XML description IN to OUT\n"
    "  make        make a production of the project in the style (class or module name, or style id)\n"
    "              and write its timeline; --summary-json and --svg write the summary and a drawing,\n"
    "              --preview writes a preview; --length, --seed, --shuffle and --flags replace the\n"
    "              project's preferences\n"
    "  title       render the style's title (or, with --credits, its credits) and write its timeline;\n"
    "              --text, --font, --color and one of --background-color, --image and --video give the\n"
    "              host's own settings; --summary-json and --svg write the summary and a drawing\n"
    "The registry is the folder KX_REGISTRY names unless --registry names one.\n";

int check(const Arguments& arguments)
{
    if (arguments.operands.size() != 1 || !arguments.options.empty())
        throw UsageError("check takes one project file");
    describeProject(loadProject(arguments.operands[0]), std::cout);
    return 0;
}

// Every plug-in is tried; the exit code tells whether all succeeded.
int runRegistration(const Arguments& arguments, bool registering)
{
    if (arguments.operands.empty())
        throw UsageError(std::string(registering ? "register" : "unregister") + " needs at least one plug-in");
    useRegistry(arguments);
    int status = 0;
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
    return status;
}

int styles(const Arguments& arguments)
{
    if (!arguments.operands.empty())
        throw UsageError("styles takes no plug-in");
    useRegistry(arguments);
    const ULONG locale = static_cast<ULONG>(wholeNumber(arguments.option("locale", "0x409"), "--locale", 0xFFFF));
    const std::vector<RegisteredStyle> found = registeredStyles(locale);
    if (found.empty())
        std::cerr << "kxhost: no styles are registered in " << registryFolder() << '\n';
    int status = 0;
    for (const RegisteredStyle& style : found) {
        if (FAILED(style.result)) {
            std::cerr << "kxhost: style " << guidToText(style.clsid) << ": " << describeHresult(style.result) << '\n';
            status = kFailure;
            continue;
        }
        std::cout << std::left << std::setw(5) << style.styleId << "  " << std::setw(16) << style.module << "  "
                  << guidToText(style.clsid) << "  " << style.name << "\n       " << style.description << '\n';
    }
    return status;
}

void printResource(const std::vector<ModuleResource>& resources, const char* type, const char* title,
                   const std::string& path)
{
    const ModuleResource* resource = findResource(resources, type, "1");
    if (!resource)
        throw ModuleResourceError(path + ": has no " + title);
    std::cout << title << " (" << type << " 1)\n" << resource->content << '\n';
}

int info(const Arguments& arguments)
{
    if (arguments.operands.size() != 1 || !arguments.options.empty())
        throw UsageError("info takes one plug-in");
    const std::string& path = arguments.operands[0];
    const std::vector<ModuleResource> resources = readModuleResources(path);
    std::cout << "Plug-in: " << path << "\n\n";
    printResource(resources, "VERSIONINFO", "Version block", path);
    std::cout << '\n';
    printResource(resources, "TYPELIB", "Type library", path);
    return 0;
}

int generate(const Arguments& arguments)
{
    if (!arguments.operands.empty())
        throw UsageError("generate takes only options");
    ProjectSize size;
    const int maxMedia = static_cast<int>(kMaxListEntries);
    size.videos = static_cast<int>(wholeNumber(arguments.option("videos"), "--videos", maxMedia));
    size.pictures = static_cast<int>(wholeNumber(arguments.option("pictures"), "--pictures", maxMedia));
    size.musicSeconds = seconds(arguments.option("music-seconds"), "--music-seconds");
    size.seed = static_cast<uint32_t>(wholeNumber(arguments.option("seed", "1"), "--seed", UINT32_MAX));
    const std::string out = arguments.option("out");
    if (out.empty())
        throw UsageError("generate needs --out FILE");
    generateProject(size, out);
    std::cout << "wrote " << out << ": " << size.videos << " videos, " << size.pictures << " pictures, "
              << size.musicSeconds << " s of music\n";
    return 0;
}

int scramble(const Arguments& arguments)
{
    if (arguments.operands.size() != 2 || !arguments.options.empty())
        throw UsageError("scramble needs IN and OUT");
    std::string error;
    if (scrambleXml(utf8ToWide(arguments.operands[0]), utf8ToWide(arguments.operands[1]), error))
        return 0;
    std::cerr << "kxhost: " << error << '\n';
    return kFailure;
}

int run(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "check")
        return check(parseArguments(argc, argv, {}));
    if (command == "register" || command == "unregister")
        return runRegistration(parseArguments(argc, argv, {"registry"}), command == "register");
    if (command == "styles")
        return styles(parseArguments(argc, argv, {"registry", "locale"}));
    if (command == "info")
        return info(parseArguments(argc, argv, {}));
    if (command == "generate")
        return generate(parseArguments(argc, argv, {"videos", "pictures", "music-seconds", "out", "seed"}));
    if (command == "scramble")
        return scramble(parseArguments(argc, argv, {}));
    if (command == "make")
        return make(argc, argv);
    if (command == "title")
        return title(argc, argv);
    throw UsageError(command.empty() ? "no command" : "unknown command " + command);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "kxhost: " << error.what() << '\n' << kUsageLines << kMakeUsage << kTitleUsage << kUsageExplained;
        return kUsage;
    } catch (const ProjectError& error) {
        std::cerr << "kxhost: " << error.what() << '\n';
        return kFailure;
    } catch (const ModuleResourceError& error) {
        std::cerr << "kxhost: " << error.what() << '\n';
        return kFailure;
    }
}
