// kxhost: the test host on the command line.
//   kxhost check PROJECT   validates a project file and prints what it holds
#include "host/projectreader.h"
#include "host/projectsummary.h"

#include <cstring>
#include <iostream>

namespace {

constexpr int kInvalidProject = 1;
constexpr int kUsage = 2;

int usage()
{
    std::cerr << "usage: kxhost check PROJECT\n"
                 "  check   validate a project file and print what it holds\n";
    return kUsage;
}

int check(const char* path)
{
    try {
        describeProject(loadProject(path), std::cout);
        return 0;
    } catch (const ProjectError& error) {
        std::cerr << "kxhost: " << error.what() << '\n';
        return kInvalidProject;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "check") == 0)
        return check(argv[2]);
    return usage();
}
