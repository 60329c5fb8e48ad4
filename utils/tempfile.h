// Temporary files in the user's temporary folder that have no name: nothing of
// one is left in the folder however the process ends, by a crash, SIGKILL or a
// second stop signal. The file goes when it is closed.
//
// Where the folder's file system cannot make a file without a name, the file
// is made under a name of the exact form "vel<four upper-case hex digits>.tmp",
// which is deleted at once. Every creation first sweeps the folder of stale
// files of that form that earlier runs left: it deletes only names of that
// exact form, and never one an open file (of this process or another) holds
// against deletion.
#pragma once

#include "platform/files.h"

#include <string>

namespace utils {

class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    // Closes the file, which goes with it.
    virtual ~TempFile();

    // Makes a new empty file of the given size, its space reserved on disk, with the
    // file pointer at 0. A file this object made before is closed first.
    // False when the folder, the file or the space cannot be had.
    // The file operations are virtual so that a test can make them fail.
    virtual bool create(ULONGLONG size);
    bool isOpen() const { return fd_ >= 0; }
    // True only when all count bytes were written or read.
    virtual bool write(const void* buffer, DWORD count);
    virtual bool read(void* buffer, DWORD count);
    // moveMethod: FILE_BEGIN, FILE_CURRENT or FILE_END. The new position, or -1
    // (also when no file is open).
    virtual int64_t seek(int64_t distance, DWORD moveMethod);
    bool flush();
    void close();

private:
    int fd_ = -1;
};

// The temporary folder (TMPDIR, else /tmp) with its trailing '/'; empty when
// its name is too long for a file name in it.
std::string tempFolder();
// Bytes of the temporary folder's volume free to this user; 0 when unknown.
ULONGLONG tempDirFreeBytes();
// Deletes the stale temporary files (see above).
void sweepTempFiles();

} // namespace utils
