// kxhost: the test host on the command line.
//   kxhost check PROJECT      validates a project file and prints what it holds
//   kxhost scramble IN OUT    writes the scrambled form of a description file
#include "effectspecs/scrambledxml.h"
#include "host/projectreader.h"
#include "host/projectsummary.h"
#include "platform/widestring.h"

#include <cstring>
#include <iostream>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage()
{
    std::cerr << "usage: kxhost check PROJECT\n"
                 "       kxhost scramble IN OUT\n"
                 "  check      validate a project file and print what it holds\n"
                 "  scramble   write the scrambled form of the XML description IN to OUT\n";
    return kUsage;
}

int check(const char* path)
{
    try {
        describeProject(loadProject(path), std::cout);
        return 0;
    } catch (const ProjectError& error) {
        std::cerr << "kxhost: " << error.what() << '\n';
        return kFailed;
    }
}

int scramble(const char* in, const char* out)
{
    std::string error;
    if (scrambleXml(utf8ToWide(in), utf8ToWide(out), error))
        return 0;
    std::cerr << "kxhost: " << error << '\n';
    return kFailed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "check") == 0)
        return check(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "scramble") == 0)
        return scramble(argv[2], argv[3]);
    return usage();
}
