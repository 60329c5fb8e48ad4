#include "host/kxhost/outputchecks.h"

#include "host/kxhost/arguments.h"
#include "host/stylecatalog.h"
#include "platform/outputfile.h"
#include "platform/registrystore.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// What makes two names one file: the file they lead to or, for a file not yet
// made, the folder it would be made in and its name there.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    // Empty for a file that exists.
    std::string name;

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && name == other.name;
    }
};

// The file the path leads to, links followed; none when there is none.
std::optional<FileIdentity> existingFile(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, {}};
}

// Where a file of that path would be made; none when its folder does not
// exist or the path ends in no name, as nothing can be made there.
std::optional<FileIdentity> placeOf(const std::string& path)
{
    const fs::path name = fs::path(path).filename();
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const fs::path folder = fs::path(path).parent_path();
    std::optional<FileIdentity> place = existingFile(folder.empty() ? "." : folder.string());
    if (place)
        place->name = name.string();
    return place;
}

std::optional<FileIdentity> identify(const std::string& path)
{
    std::optional<FileIdentity> file = existingFile(path);
    return file ? file : placeOf(path);
}

bool sameFile(const std::string& a, const std::string& b)
{
    const std::optional<FileIdentity> first = identify(a);
    const std::optional<FileIdentity> second = identify(b);
    if (first || second)
        return first == second;
    return resolvedOutputPath(a) == resolvedOutputPath(b);
}

bool refuse(const NamedFile& output, const std::string& reason)
{
    std::cerr << "kxhost: cannot write " << output.path << ": " << reason << '\n';
    return false;
}

// An output with what it was found to be.
struct CheckedOutput {
    const NamedFile* file;
    FileIdentity identity;
};

// Whether the input is the output: the same file, or the same name in the
// same folder for a file not yet made (an input of another name is never
// looked up).
bool isOutput(const std::string& input, const std::optional<FileIdentity>& inputFile, const FileIdentity& output)
{
    if (output.name.empty())
        return inputFile == output;
    return !inputFile && fs::path(input).filename() == output.name && placeOf(input) == output;
}

// Each input is looked up once, whatever the number of outputs.
bool outputsAreNoInputs(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs)
{
    std::vector<CheckedOutput> checked;
    for (const NamedFile& output : outputs)
        if (std::optional<FileIdentity> identity = output.path.empty() ? std::nullopt : identify(output.path))
            checked.push_back({&output, *identity});
    bool apart = true;
    for (const NamedFile& input : inputs) {
        const std::optional<FileIdentity> inputFile = existingFile(input.path);
        for (auto output = checked.begin(); output != checked.end();) {
            if (!isOutput(input.path, inputFile, output->identity)) {
                ++output;
                continue;
            }
            apart = refuse(*output->file, std::string("it is ") + input.option + " " + input.path);
            output = checked.erase(output);
        }
    }
    return apart;
}

// The modules the registry names, as inputs.
std::vector<NamedFile> registeredModuleFiles()
{
    std::vector<NamedFile> modules;
    for (std::string& module : registeredModules())
        modules.push_back({"the plug-in module", std::move(module)});
    return modules;
}

bool outputsOutsideFolder(const std::vector<NamedFile>& outputs, const std::string& folder, const char* what)
{
    bool outside = true;
    for (const NamedFile& output : outputs)
        if (!output.path.empty() && outputLiesInFolder(output.path, folder))
            outside = refuse(output, std::string("it lies in ") + what + " " + folder);
    return outside;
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
        if (output.path.empty())
            continue;
        struct stat info {};
        if (stat(output.path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            writable = refuse(output, "not a regular file");
        else if (leadsThroughProc(output.path))
            writable = refuse(output, "it leads through /proc to what kxhost has open (standard output, a "
                                      "descriptor), not to a file of its own");
    }
    return writable;
}

bool outputsApartFromInputs(const std::vector<NamedFile>& outputs, const std::string& styleFolder,
                            const std::vector<NamedFile>& inputs)
{
    bool apart = outputsOutsideFolder(outputs, styleFolder, "the style folder");
    apart = outputsOutsideFolder(outputs, registryFolder(), "the registry folder") && apart;
    apart = outputsAreNoInputs(outputs, inputs) && apart;
    return outputsAreNoInputs(outputs, registeredModuleFiles()) && apart;
}
