// The file calls of the original platform over POSIX files. Paths are POSIX paths
// with '/' between their parts and no drive part.
//
// Handles are entries of a table, so a null, closed or made-up handle fails with
// ERROR_INVALID_HANDLE instead of reaching some other descriptor. Every failing call
// leaves its reason in GetLastError.
//
// Share modes keep one thing of the original: a file opened without
// FILE_SHARE_DELETE cannot be deleted through DeleteFileA, from this process or
// any other, until that handle is closed (the handle holds a shared flock that the
// delete must be able to turn exclusive). Read and write sharing are not enforced.
//
// Files that outside input names are read through RegularFile
// (platform/regularfile.h), not through these calls; whether a name a
// description gives stays inside a folder is the folder rule's
// (platform/folderrule.h).
#pragma once

#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>

// ---- path parts

constexpr size_t _MAX_DRIVE = 3;
constexpr size_t _MAX_DIR = 256;
constexpr size_t _MAX_FNAME = 256;
constexpr size_t _MAX_EXT = 256;

// Splits a path into drive, folder, file name and extension, each written with its
// NUL into a buffer of _MAX_DRIVE, _MAX_DIR, _MAX_FNAME or _MAX_EXT bytes (null
// buffers are skipped). The drive is always empty; the folder keeps its trailing
// '/'; the extension runs from the file name's last '.'. When a part does not fit
// its buffer, every part given is made empty.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// ---- temporary folder and names

// TMPDIR when it is set and not empty, else /tmp; always with a trailing '/'.
// Returns the length written without the NUL, or, when the buffer is too small
// (bufferLength 0 asks), the size needed with the NUL and writes nothing.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);

// Makes "<folder>/<prefix><XXXX>.tmp" in the MAX_PATH-byte buffer tempFileName,
// where <prefix> is the prefix's first three characters (it may not hold a '/') and
// XXXX four upper-case hexadecimal digits.
// unique 0: creates the file empty, atomically (O_EXCL) with mode 0600, under a
// number nobody uses, and returns that number; the new file is kept from
// DeleteFileA of other processes until this process opens it with CreateFileA or
// deletes it. Another unique: only forms the name from its low 16 bits, returns it.
// 0 on failure.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName);

// True when fileName (without folder) has exactly the form GetTempFileNameA gives
// names made with this prefix.
bool matchesTempFileName(const char* fileName, const char* prefix);

// ---- opening, reading, writing

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

struct ULARGE_INTEGER {
    ULONGLONG QuadPart;
};

// Security and template are ignored, as are the attributes (new files get mode
// 0666 less the umask). Folders cannot be opened (ERROR_ACCESS_DENIED).
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Moves the file pointer; the distance is 64-bit when distanceHigh is given (it
// then receives the new position's high half). Returns the new position's low half,
// or INVALID_SET_FILE_POINTER with the reason in GetLastError (ERROR_SUCCESS after
// a move that succeeded, so a low half of 0xFFFFFFFF can be told apart). A position
// before the start fails with ERROR_NEGATIVE_SEEK; without distanceHigh, one that
// needs more than 32 bits fails with ERROR_INVALID_PARAMETER. A failed move leaves
// the pointer where it was.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);

// Ends the file at the file pointer. Growing reserves the new space on disk, so a
// full disk shows here and not at a later write; on a file system that cannot
// reserve, the file grows sparse.
BOOL SetEndOfFile(HANDLE file);

// Reads until count bytes or the end of the file; *transferred gets the count read
// (fewer at the end, 0 past it). overlapped must be null.
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* transferred, OVERLAPPED* overlapped);
// Writes all count bytes or fails; *transferred gets the count written.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* transferred, OVERLAPPED* overlapped);
BOOL FlushFileBuffers(HANDLE file);
// Closes a handle of CreateFileA (a search handle goes to FindClose).
BOOL CloseHandle(HANDLE object);

// Deletes a file (a symbolic link itself, not its target). Fails with
// ERROR_SHARING_VIOLATION while any handle opened without FILE_SHARE_DELETE, or a
// fresh name of GetTempFileNameA in another process, holds it, and with
// ERROR_ACCESS_DENIED for a folder.
BOOL DeleteFileA(LPCSTR fileName);

// Free and total bytes of the file system holding the folder (null: the current
// folder); freeToCaller is what an unprivileged caller may use. Null outputs are
// skipped.
BOOL GetDiskFreeSpaceExA(LPCSTR directory, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes);

// ---- searching a folder

// The fields of a search result the engine reads.
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];
};

// pattern: a folder (optional, ending in '/') and a name pattern in which '*'
// stands for any run of characters and '?' for any one; names match case by case,
// as the file system stores them; "." and ".." are results like any other. Returns
// a search handle with the first match in data, or INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND (no match) or ERROR_PATH_NOT_FOUND (no such folder).
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
// The next match; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE search);
