// A file held open after its name is deleted, as any part of the process may
// hold one: its entry in /proc/self/fd still opens it, though no real path
// leads to it any more. A link to that entry is the way a folder can name it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

class OpenDeletedFile {
public:
    // Opens the file at the path and deletes its name.
    explicit OpenDeletedFile(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ >= 0 && ::unlink(path.c_str()) == 0)
            return;
        if (fd_ >= 0)
            ::close(fd_);
        throw std::runtime_error("cannot hold " + path + " open and delete it");
    }
    OpenDeletedFile(const OpenDeletedFile&) = delete;
    OpenDeletedFile& operator=(const OpenDeletedFile&) = delete;
    ~OpenDeletedFile() { ::close(fd_); }

    // Makes `link` a link to the open file's entry in /proc/self/fd.
    void linkAs(const std::string& link) const
    {
        std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(fd_), link);
    }

private:
    int fd_ = -1;
};
