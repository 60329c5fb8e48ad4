// Temporary files in the user's temporary folder that remove themselves.
//
// Names have the exact form "vel<four upper-case hex digits>.tmp". Every creation
// first sweeps the folder of stale files of earlier runs: it deletes only names of
// that exact form, and never one an open TempFile (of this process or another)
// still holds.
#pragma once

#include "platform/files.h"

#include <string>

namespace utils {

class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    // Closes the file and deletes it.
    virtual ~TempFile();

    // Makes a new empty file of the given size, its space reserved on disk, with the
    // file pointer at 0. A file this object made before is closed and deleted first.
    // False when the folder, the name, the file or the space cannot be had.
    // The file operations are virtual so that a test can make them fail.
    virtual bool create(ULONGLONG size);
    // The file's full name, in the C runtime's multibyte code page; empty until made.
    std::u16string name() const;
    // True only when all count bytes were written or read.
    virtual bool write(const void* buffer, DWORD count);
    virtual bool read(void* buffer, DWORD count);
    // moveMethod: FILE_BEGIN, FILE_CURRENT or FILE_END. The new position, or -1
    // (also when no file is open).
    virtual int64_t seek(int64_t distance, DWORD moveMethod);
    bool flush();
    void close();

private:
    void remove();

    HANDLE handle_ = nullptr;
    std::string fileName_;
};

// The temporary folder (TMPDIR, else /tmp) with its trailing '/'; empty when
// its name is too long for a file name in it.
std::string tempFolder();
// Bytes of the temporary folder's volume free to this user; 0 when unknown.
ULONGLONG tempDirFreeBytes();
// Deletes the stale temporary files (see above).
void sweepTempFiles();

} // namespace utils
