/*
 * Implements RegularFile. The constructor stats the name, opens it without blocking, and then
 * takes its state from fstat of the open descriptor, closing that descriptor on any refusal. Read
 * loops over short reads and EINTR and records a failure in the state, so later reads stop.
 */
#include "platform/regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

RegularFile::RegularFile(const std::string& path)
{
    // Opening some devices acts on them: a name that plainly is no regular file
    // is not opened at all. The open file's own kind decides.
    struct stat named {};
    const bool opens = !path.empty() && stat(path.c_str(), &named) == 0;
    if (opens && !S_ISREG(named.st_mode)) {
        state_ = State::NotRegular;
        return;
    }
    // When stat fails, opens is false and nothing is opened, so fd_ stays -1 and the errno left by
    // stat decides between Missing and Unreadable below.
    fd_ = opens ? open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    if (fd_ < 0) {
        error_ = path.empty() ? ENOENT : errno;
        state_ = error_ == ENOENT || error_ == ENOTDIR ? State::Missing : State::Unreadable;
        return;
    }
    if (fstat(fd_, &status_) != 0) {
        error_ = errno;
        state_ = State::Unreadable;
    } else if (!S_ISREG(status_.st_mode)) {
        state_ = State::NotRegular;
    }
    // Release clears fd_ before the close, so the destructor does not close the descriptor a
    // second time.
    if (state_ != State::Open) {
        status_ = {};
        ::close(release());
    }
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string RegularFile::problem() const
{
    return std::strerror(error_);
}

size_t RegularFile::read(void* buffer, size_t count)
{
    size_t done = 0;
    // Once a read fails, isOpen turns false and ends the loop; a read of zero bytes is the end of
    // the file.
    while (isOpen() && done < count) {
        const ssize_t got = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error_ = errno;
            state_ = State::Unreadable;
        }
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

int RegularFile::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::string descriptorName(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool namesRegularFile(const std::string& path)
{
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
