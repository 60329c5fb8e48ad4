#include "utils/tempfile.h"

#include "platform/files.h"
#include "platform/unnamedfile.h"
#include "platform/wholetransfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace utils {
namespace {

constexpr char tempPrefix[] = "vel";

// A file under a fresh name of the temporary form, opened and then deleted at
// once, inside a NamingSection so that a stop signal waits for the name to
// go; only a process killed outright between the two leaves it, for the next
// sweep.
int openDeletedFile(const std::string& folder)
{
    NamingSection section;
    char name[MAX_PATH];
    if (!section.allowed() || GetTempFileNameA(folder.c_str(), tempPrefix, 0, name) == 0)
        return -1;
    const int fd = open(name, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    DeleteFileA(name);
    return fd;
}

// A file system that cannot reserve space lets the file grow sparse.
bool reserve(int fd, ULONGLONG size)
{
    const auto length = static_cast<off_t>(size);
    const int error = posix_fallocate(fd, 0, length);
    return error == 0 || ((error == EOPNOTSUPP || error == EINVAL) && ftruncate(fd, length) == 0);
}

} // namespace

std::string tempFolder()
{
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder, length);
}

TempFile::~TempFile()
{
    close();
}

bool TempFile::create(ULONGLONG size)
{
    close();
    sweepTempFiles();
    const std::string folder = tempFolder();
    if (folder.empty())
        return false;
    fd_ = openUnnamedFile(folder, false, 0600);
    if (fd_ < 0 && unnamedFilesRefused(errno))
        fd_ = openDeletedFile(folder);
    if (fd_ < 0)
        return false;
    if (size == 0 || reserve(fd_, size))
        return true;
    close();
    return false;
}

bool TempFile::write(const void* buffer, DWORD count)
{
    return isOpen() && transferWhole(::write, fd_, static_cast<const char*>(buffer), count);
}

bool TempFile::read(void* buffer, DWORD count)
{
    return isOpen() && transferWhole(::read, fd_, static_cast<char*>(buffer), count);
}

int64_t TempFile::seek(int64_t distance, DWORD moveMethod)
{
    const int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!isOpen() || moveMethod > FILE_END)
        return -1;
    return lseek(fd_, static_cast<off_t>(distance), origins[moveMethod]);
}

bool TempFile::flush()
{
    return isOpen() && fsync(fd_) == 0;
}

void TempFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

ULONGLONG tempDirFreeBytes()
{
    const std::string folder = tempFolder();
    ULARGE_INTEGER freeToCaller{0};
    if (folder.empty() || !GetDiskFreeSpaceExA(folder.c_str(), &freeToCaller, nullptr, nullptr))
        return 0;
    return freeToCaller.QuadPart;
}

void sweepTempFiles()
{
    const std::string folder = tempFolder();
    if (folder.empty())
        return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + tempPrefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (matchesTempFileName(found.cFileName, tempPrefix))
            DeleteFileA((folder + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

} // namespace utils
