/*
 * Opens a file read-only without blocking, sorts failures into missing or unreadable, refuses
 * anything but a regular file, and reads it in a loop until the count is met, the file ends or
 * reading fails.
 */
#include "host/inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

InputFile::InputFile(const std::string& path)
{
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        error_ = errno;
        // ENOTDIR covers a path through a regular file, such as a/b where a is a file.
        state_ = error_ == ENOENT || error_ == ENOTDIR ? State::Missing : State::Unreadable;
        return;
    }
    struct stat info {};
    if (fstat(fd_, &info) != 0) {
        error_ = errno;
        state_ = State::Unreadable;
    } else if (!S_ISREG(info.st_mode)) {
        state_ = State::NotRegular;
    } else {
        size_ = static_cast<uint64_t>(info.st_size);
    }
}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        close(fd_);
}

std::string InputFile::problem() const
{
    return std::strerror(error_);
}

size_t InputFile::read(char* buffer, size_t count)
{
    size_t done = 0;
    while (state_ == State::Open && done < count) {
        const ssize_t got = ::read(fd_, buffer + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error_ = errno;
            state_ = State::Unreadable;
        }
        // Zero is the end of the file and leaves the state Open; a failure also ends the loop.
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}
