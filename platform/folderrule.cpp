#include "platform/folderrule.h"

#include "platform/widestring.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

bool sameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Where the open file lies: the path the kernel keeps for the descriptor, as
// long as that path still leads to the open file itself. Empty for a file
// deleted (or moved away) since it was opened, one that has no path (a pipe),
// or when the process's descriptors cannot be read.
std::string realPathOfDescriptor(int fd)
{
    const std::string entry = descriptorName(fd);
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(entry.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size())
        return {};
    target.resize(static_cast<size_t>(length));
    struct stat opened {};
    struct stat named {};
    if (target.front() != '/' || ::fstat(fd, &opened) != 0 || ::stat(target.c_str(), &named) != 0 ||
        !sameFile(opened, named))
        return {};
    return target;
}

// Where a path leads, decided on the file it opens.
struct Place {
    // Empty when it leads nowhere.
    std::string real;
    // The type bits of the file the path itself opened (S_IFREG, S_IFDIR...);
    // 0 when the path is not there and `real` is where it would be made.
    mode_t kind = 0;
};

// The real path of what the path leads to, decided on the file it opens, and
// the kind of that file; an empty real path, with the reason in `error`, when
// it opens nothing or its real path cannot be had. The open takes the file's
// place in the tree only (O_PATH): no device acts, no FIFO counts a reader, no
// permission to read is needed.
Place placeOfOpened(const std::string& path, int& error)
{
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    error = fd < 0 ? errno : 0;
    if (fd < 0)
        return {};
    Place place{realPathOfDescriptor(fd)};
    struct stat opened {};
    if (::fstat(fd, &opened) == 0)
        place.kind = opened.st_mode & S_IFMT;
    ::close(fd);
    return place;
}

// Whether the name itself is there, a link to nothing included.
bool isThere(const std::string& path)
{
    struct stat name {};
    return ::lstat(path.c_str(), &name) == 0;
}

// Where the path's deepest part that exists leads, so that a name not there
// yet counts where it would be made; an empty real path when a part cannot be
// examined (no permission, a loop of links), or exists and leads nowhere (a
// link to nothing, or to a file deleted since).
Place deepestPlace(std::string path)
{
    for (bool whole = true;; whole = false) {
        int error = 0;
        const Place place = placeOfOpened(path, error);
        // Only a name that is not there at all counts where it would be made.
        if (!place.real.empty() || !isMissing(error) || isThere(path) || path == "/" || path == ".")
            return whole ? place : Place{place.real};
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
// written when the folder does not exist (the path then opens nothing); false
// when they cannot be compared.
bool comparableForms(const std::string& folder, const std::string& path, std::string& folderForm, Place& pathPlace)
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
        pathPlace = {withoutTrailingSlashes(path)};
        return true;
    }
    pathPlace = deepestPlace(path);
    return !pathPlace.real.empty();
}

bool isAtOrBelow(const std::string& folderForm, const std::string& pathForm)
{
    const std::string prefix = folderForm == "/" ? folderForm : folderForm + "/";
    return pathForm == folderForm || pathForm.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

bool leadsInsideFolder(const std::string& folder, const std::string& path)
{
    std::string folderForm;
    Place place;
    return comparableForms(folder, path, folderForm, place) && isAtOrBelow(folderForm, place.real);
}

// A name not there yet may become a file, but a name ending in a separator
// never can, nor the folder's own name where the folder is not there to open.
bool leadsToFileInsideFolder(const std::string& folder, const std::string& path)
{
    std::string folderForm;
    Place place;
    return !path.empty() && path.back() != '/' && comparableForms(folder, path, folderForm, place) &&
           isAtOrBelow(folderForm, place.real) &&
           (place.kind == S_IFREG || (place.kind == 0 && !isFolderItself(folder, path)));
}

bool isFolderItself(const std::string& folder, const std::string& path)
{
    std::string folderForm;
    Place place;
    if (!comparableForms(folder, path, folderForm, place) || place.real != folderForm)
        return false;
    // A missing part below the folder resolves to the folder; only the whole
    // path opening it does, unless nothing exists to resolve.
    int error = 0;
    return place.kind != 0 || realPathOf(folder, error).empty();
}

bool liesInsideFolder(const std::string& folder, const RegularFile& file)
{
    if (!file.isOpen())
        return false;
    int error = 0;
    const std::string folderForm = realPathOf(folder, error);
    return !folderForm.empty() && isAtOrBelow(folderForm, realPathOfDescriptor(file.descriptor()));
}

bool nameLeadsInsideFolder(const std::u16string& folder, const std::u16string& relativeName)
{
    return staysInsideFolder(relativeName) && relativeName.back() != u'\\' &&
           leadsToFileInsideFolder(utf8FilePath(folder), utf8FilePath(folder + relativeName));
}
