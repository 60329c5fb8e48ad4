#include "host/kxhost/outputchecks.h"

#include "host/kxhost/arguments.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace {

// The path with its links and dot folders resolved, as far as it exists.
std::filesystem::path resolved(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) || resolved(a) == resolved(b);
}

bool inFolder(const std::string& path, const std::string& folder)
{
    const std::filesystem::path file = resolved(path);
    const std::filesystem::path within = resolved(folder);
    return std::mismatch(within.begin(), within.end(), file.begin(), file.end()).first == within.end();
}

} // namespace

void checkDistinctFiles(const std::vector<NamedFile>& files)
{
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = i + 1; j < files.size(); ++j)
            if (!files[i].path.empty() && !files[j].path.empty() && sameFile(files[i].path, files[j].path))
                throw UsageError(std::string(files[i].option) + " and " + files[j].option + " name the same file " +
                                 files[j].path);
}

bool outputsWritable(const std::vector<NamedFile>& outputs)
{
    bool writable = true;
    for (const NamedFile& output : outputs) {
        struct stat info {};
        if (!output.path.empty() && stat(output.path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            std::cerr << "kxhost: cannot write " << output.path << ": not a regular file\n";
            writable = false;
        }
    }
    return writable;
}

bool outputsOutsideFolder(const std::vector<NamedFile>& outputs, const std::string& folder)
{
    bool outside = true;
    for (const NamedFile& output : outputs) {
        if (!folder.empty() && !output.path.empty() && inFolder(output.path, folder)) {
            std::cerr << "kxhost: cannot write " << output.path << ": it lies in the style folder " << folder << '\n';
            outside = false;
        }
    }
    return outside;
}
