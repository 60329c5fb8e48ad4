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

// How the tool runs besides its arguments.
struct RunAs {
    // Shell limits set first, as "ulimit -f 2". The output is then caught
    // through pipes, which a file-size limit does not hold.
    std::string limits;
    // A command the tool runs under, as "timeout 20" (status 124 when the
    // tool had to be stopped).
    std::string wrapper;
    // Where standard output goes instead of being caught, as "/dev/full".
    std::string output;
    // Standard output is appended to `output`, as "kxhost ... >>build.log".
    bool append = false;
};

inline std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// `arguments` as a shell reads them; the exit status, or -1 when the tool did
// not exit.
inline Outcome kxhost(const std::string& arguments, const RunAs& as = {})
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("kxhost-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string tool = as.wrapper + " '" + KXHOST_PATH + "' " + arguments;
    const fs::path out = as.output.empty() ? folder / "out" : fs::path(as.output);
    const std::string toOut = (as.append ? " >>" : " >") + quoted(out);
    std::string command;
    if (as.limits.empty())
        command = tool + toOut + " 2>" + quoted(folder / "err");
    else
        command = "{ { " + as.limits + "; " + tool + "; echo $? >" + quoted(folder / "status") +
                  "; } 2>&1 1>&3 3>&- | cat >" + quoted(folder / "err") + "; } 3>&1 | cat" + toOut;
    int status = std::system(command.c_str());
    if (!as.limits.empty()) {
        const std::string recorded = slurp(folder / "status");
        status = recorded.empty() ? -1 : std::stoi(recorded) << 8;
    }
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(folder / "out"), slurp(folder / "err")};
    fs::remove_all(folder);
    return run;
}

inline std::string pluginPath(const std::string& module)
{
    return std::string(KX_STYLES_BUILD_DIR) + "/" + module + "/" + module + ".so";
}
