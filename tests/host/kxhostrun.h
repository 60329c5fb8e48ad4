// Runs the command-line tool as a user runs it, with its output caught.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// `arguments` as a shell reads them; the exit status, or -1 when the tool did
// not exit.
inline Outcome kxhost(const std::string& arguments)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("kxhost-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string command = std::string("'") + KXHOST_PATH + "' " + arguments + " >'" + (folder / "out").string() +
                          "' 2>'" + (folder / "err").string() + "'";
    int status = std::system(command.c_str());
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(folder / "out"), slurp(folder / "err")};
    fs::remove_all(folder);
    return run;
}

inline std::string pluginPath(const std::string& module)
{
    return std::string(KX_STYLES_BUILD_DIR) + "/" + module + "/" + module + ".so";
}
