#include "platform/unnamedfile.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> refused{false};
std::atomic<int> sectionsUnderWay{0};
std::atomic<bool> namingEnded{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// A section makes a name or two; a second covers a slow disk.
constexpr int kSectionWaitMilliseconds = 1000;

// An unnamed file is linked through its entry in /proc, which needs no
// privilege; with /proc not mounted, through the descriptor itself, which does.
bool linkTo(int fd, const std::string& name)
{
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    return errno == ENOENT && linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

} // namespace

int openUnnamedFile(const std::string& folder, bool linkable, mode_t mode)
{
    if (refused) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int flags = O_TMPFILE | O_RDWR | O_CLOEXEC | (linkable ? 0 : O_EXCL);
    int fd = -1;
    do
        fd = open(folder.empty() ? "." : folder.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// A kernel that does not know O_TMPFILE opens the folder itself and refuses
// to write it (EISDIR); a file system that does not offer it answers
// EOPNOTSUPP, or EINVAL for the flag.
bool unnamedFilesRefused(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

bool linkIntoPlace(int fd, const std::string& target, const std::string& staging)
{
    if (linkTo(fd, target))
        return true;
    if (errno != EEXIST || !linkTo(fd, staging))
        return false;
    if (rename(staging.c_str(), target.c_str()) == 0)
        return true;
    const int error = errno;
    unlink(staging.c_str());
    errno = error;
    return false;
}

void refuseUnnamedFiles(bool refuse)
{
    refused = refuse;
}

NamingSection::NamingSection()
{
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : kStopSignals)
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &previous_);
    // Counted before the check, as endNaming sets before it counts: one of
    // the two sees the other.
    ++sectionsUnderWay;
    allowed_ = !namingEnded;
}

NamingSection::~NamingSection()
{
    --sectionsUnderWay;
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void endNaming()
{
    namingEnded = true;
    for (int waited = 0; sectionsUnderWay > 0 && waited < kSectionWaitMilliseconds; ++waited)
        poll(nullptr, 0, 1);
}
