#include "platform/folderrule.h"

#include "platform/widestring.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

bool staysInsideFolder(const std::u16string& relativeName)
{
    if (relativeName.empty() || relativeName.front() == u'/' || relativeName.front() == u'\\')
        return false;
    char16_t first = relativeName.front();
    bool letter = (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z');
    if (letter && relativeName.size() >= 2 && relativeName[1] == u':')
        return false;
    size_t begin = 0;
    while (begin <= relativeName.size()) {
        size_t end = relativeName.find_first_of(u"/\\", begin);
        if (end == std::u16string::npos)
            end = relativeName.size();
        if (relativeName.compare(begin, end - begin, u"..") == 0)
            return false;
        begin = end + 1;
    }
    return true;
}

namespace {

// The path's real path; empty, with the reason in `error`, when there is none.
std::string realPathOf(const std::string& path, int& error)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    error = real ? 0 : errno;
    return real ? std::string(real.get()) : std::string();
}

bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The real path of the path's deepest part that exists; empty when a part
// cannot be examined (no permission, a loop of links).
std::string deepestRealPath(std::string path)
{
    for (;;) {
        int error = 0;
        std::string real = realPathOf(path, error);
        if (!real.empty())
            return real;
        if (!isMissing(error) || path == "/" || path == ".")
            return {};
        path = withoutTrailingSlashes(path);
        const size_t slash = path.rfind('/');
        path = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    }
}

bool hasParentPart(const std::string& path)
{
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(begin, end - begin, "..") == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

// The folder and the path as they are compared: both real paths, or both as
// written when the folder does not exist; false when they cannot be compared.
bool comparableForms(const std::string& folder, const std::string& path, std::string& folderForm, std::string& pathForm)
{
    if (folder.empty() || path.empty())
        return false;
    // The folder's own text is ours; only what follows it comes from outside.
    const bool startsInFolder = path.compare(0, folder.size(), folder) == 0;
    if (hasParentPart(startsInFolder ? path.substr(folder.size()) : path))
        return false;
    int error = 0;
    folderForm = realPathOf(folder, error);
    if (folderForm.empty()) {
        if (!isMissing(error))
            return false;
        folderForm = withoutTrailingSlashes(folder);
        pathForm = withoutTrailingSlashes(path);
        return true;
    }
    pathForm = deepestRealPath(path);
    return !pathForm.empty();
}

} // namespace

bool leadsInsideFolder(const std::string& folder, const std::string& path)
{
    std::string folderForm;
    std::string pathForm;
    if (!comparableForms(folder, path, folderForm, pathForm))
        return false;
    const std::string prefix = folderForm == "/" ? folderForm : folderForm + "/";
    return pathForm == folderForm || pathForm.compare(0, prefix.size(), prefix) == 0;
}

bool isFolderItself(const std::string& folder, const std::string& path)
{
    std::string folderForm;
    std::string pathForm;
    if (!comparableForms(folder, path, folderForm, pathForm) || pathForm != folderForm)
        return false;
    // A missing part below the folder resolves to the folder; only the whole
    // path resolving does, unless nothing exists to resolve.
    int error = 0;
    const std::string real = realPathOf(path, error);
    return real == folderForm || (real.empty() && realPathOf(folder, error).empty());
}

bool nameLeadsInsideFolder(const std::u16string& folder, const std::u16string& relativeName)
{
    return staysInsideFolder(relativeName) &&
           leadsInsideFolder(utf8FilePath(folder), utf8FilePath(folder + relativeName));
}
