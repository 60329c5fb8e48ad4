/*
 * Emulates the platform's file, temporary-name and directory-search calls on POSIX descriptors.
 * Open files and searches live in one mutex-guarded table that hands out numeric handles, and each
 * handle-taking call first looks its handle up there. Protection against deletion rests on flock:
 * an open without FILE_SHARE_DELETE holds a shared lock, and DeleteFileA refuses while it cannot
 * take an exclusive one. Temporary files made by GetTempFileNameA stay open and locked in a
 * reservation table until this process opens or deletes them. Failures set the last error, mapping
 * errno onto the platform's codes.
 */
#include "platform/files.h"

#include "platform/lasterror.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace {

DWORD errorFromErrno(int error)
{
    // Any errno not listed becomes ERROR_GEN_FAILURE.
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBADF: // the handle is known, so its access mode refused the call
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    // The non-blocking flock in DeleteFileA reports a lock held elsewhere this way, which the
    // platform calls a sharing violation.
    case EWOULDBLOCK:
        return ERROR_SHARING_VIOLATION;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Each fail helper sets the last error and returns the failure value of the call using it: FALSE,
// INVALID_HANDLE_VALUE or INVALID_SET_FILE_POINTER.
BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL failErrno(int error)
{
    return fail(errorFromErrno(error));
}

HANDLE failHandle(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

DWORD failPointer(DWORD error)
{
    SetLastError(error);
    return INVALID_SET_FILE_POINTER;
}

// ---- which file a descriptor or a name is

// Device and inode.
using FileId = std::pair<dev_t, ino_t>;

FileId idOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino};
}

bool idOfDescriptor(int fd, FileId& id)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return false;
    id = idOf(status);
    return true;
}

// The name still leads to the open file: nobody deleted or replaced it meanwhile.
bool nameLeadsTo(const char* name, int fd)
{
    struct stat status;
    FileId id;
    // Compares device and inode, so a name that was unlinked and recreated as another file gives
    // false even though stat succeeds.
    return stat(name, &status) == 0 && idOfDescriptor(fd, id) && idOf(status) == id;
}

// Takes the shared lock that keeps DeleteFileA off the file. A file system without
// locks leaves the file unprotected rather than unopenable.
void lockShared(int fd)
{
    // Loops only while a signal interrupts the wait; any other error ends the loop with no lock
    // taken.
    while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
}

// Holds the file against DeleteFileA; false when the name was deleted before the
// hold took (the open file is then no longer the one the name gives).
bool holdAgainstDeletion(int fd, const char* name)
{
    lockShared(fd);
    // The check comes after the lock: a later DeleteFileA must wait for that lock, so only a
    // deletion before it can be missed, and that one is caught here.
    return nameLeadsTo(name, fd);
}

void closeDescriptor(int fd)
{
    // Retried only on EINTR.
    while (close(fd) != 0 && errno == EINTR) {
    }
}

// ---- the handle table

struct Search {
    // Pairs a directory stream with the pattern its entries are matched against; the destructor
    // closes the stream, which is why copying is deleted.
    Search(DIR* folder, std::string pattern) : folder(folder), pattern(std::move(pattern)) {}
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    ~Search() { closedir(folder); }

    DIR* const folder;
    const std::string pattern;
};

class HandleTable {
public:
    // Files and searches draw numbers from one counter, so a file handle never equals a search
    // handle.
    HANDLE addFile(int fd)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const uintptr_t handle = newHandle();
        files_[handle] = fd;
        return reinterpret_cast<HANDLE>(handle);
    }

    // The descriptor, or -1 for a handle that is no open file.
    int file(HANDLE handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = files_.find(reinterpret_cast<uintptr_t>(handle));
        return found == files_.end() ? -1 : found->second;
    }

    // The entry is removed under the lock and closing is left to the caller, so two CloseHandle
    // calls on one handle cannot both close the descriptor.
    int takeFile(HANDLE handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = files_.find(reinterpret_cast<uintptr_t>(handle));
        if (found == files_.end())
            return -1;
        const int fd = found->second;
        files_.erase(found);
        return fd;
    }

    HANDLE addSearch(std::unique_ptr<Search> search)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const uintptr_t handle = newHandle();
        searches_[handle] = std::move(search);
        return reinterpret_cast<HANDLE>(handle);
    }

    // The Search stays owned by the table; the pointer is valid until takeSearch removes the
    // entry.
    Search* search(HANDLE handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = searches_.find(reinterpret_cast<uintptr_t>(handle));
        return found == searches_.end() ? nullptr : found->second.get();
    }

    std::unique_ptr<Search> takeSearch(HANDLE handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = searches_.find(reinterpret_cast<uintptr_t>(handle));
        if (found == searches_.end())
            return nullptr;
        // Moving ownership out lets the stream close when the caller drops it, after the lock is
        // released.
        std::unique_ptr<Search> search = std::move(found->second);
        searches_.erase(found);
        return search;
    }

private:
    // Multiples of four, as the original's handles are; never null or -1.
    uintptr_t newHandle() { return lastHandle_ += 4; }

    std::mutex mutex_;
    std::unordered_map<uintptr_t, int> files_;
    std::unordered_map<uintptr_t, std::unique_ptr<Search>> searches_;
    // Starts at 0, so the first handle is 4, then 8, and so on.
    uintptr_t lastHandle_ = 0;
};

// Destroyed with the module, at exit or when a plug-in is unloaded: a table
// left on the heap would outlive the unloaded plug-in that alone could reach
// it. Nothing of ours opens or closes a handle from a static destructor.
HandleTable& handles()
{
    static HandleTable table;
    return table;
}

// ---- fresh temporary files, held until this process opens or deletes them

class Reservations {
public:
    void add(int fd)
    {
        FileId id;
        // A descriptor whose identity can't be read is closed at once, since release could never
        // find it.
        if (!idOfDescriptor(fd, id)) {
            closeDescriptor(fd);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Keyed by file identity, so release needs only a stat of whatever name is later opened or
        // deleted.
        held_[id] = fd;
    }

    void release(const FileId& id)
    {
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto found = held_.find(id);
            if (found == held_.end())
                return;
            fd = found->second;
            held_.erase(found);
        }
        // Closed outside the lock; closing the only descriptor drops its shared lock, which lets
        // DeleteFileA proceed.
        closeDescriptor(fd);
    }

private:
    std::mutex mutex_;
    std::map<FileId, int> held_;
};

// Destroyed with the module, as the handle table is.
Reservations& reservations()
{
    static Reservations table;
    return table;
}

// ---- names of temporary files

constexpr size_t tempPrefixLength = 3;
constexpr char tempSuffix[] = ".tmp";
constexpr int tempNumberDigits = 4;

// The part of a prefix that names use: its first three characters.
std::string tempPrefixOf(const char* prefix)
{
    // A null prefix gives an empty one; "program" gives "pro".
    return std::string(prefix ? prefix : "").substr(0, tempPrefixLength);
}

std::string formTempName(const std::string& folder, const std::string& prefix, UINT number)
{
    char digits[tempNumberDigits + 1];
    // Four upper-case hex digits of the low 16 bits: 10 gives "000A", 0x12345 gives "2345", so
    // folder "/tmp/", prefix "abc" and 10 form "/tmp/abc000A.tmp".
    std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFFu);
    return folder + prefix + digits + tempSuffix;
}

UINT randomNumber()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    // Picks a start in 0..0xFFFE; each thread seeds its own generator, so no lock is needed.
    return std::uniform_int_distribution<UINT>(0, 0xFFFE)(generator);
}

// Makes the file under the first free number from a random start; 0 when every
// number is taken or the folder refuses.
UINT createUniqueFile(const std::string& folder, const std::string& prefix, std::string& name)
{
    const UINT start = randomNumber();
    for (UINT i = 0; i < 0xFFFF; ++i) {
        // Maps onto 1..0xFFFF and never 0, which is the failure value: start 0xFFFE with i 1 gives
        // 0xFFFF % 0xFFFF + 1 = 1. Over the loop, each number is tried exactly once.
        const UINT number = (start + i) % 0xFFFF + 1;
        name = formTempName(folder, prefix, number);
        // O_EXCL makes creating the file the claim on its number, O_NOFOLLOW refuses a link
        // already under the name, and 0600 limits the file to its owner.
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            failErrno(errno);
            return 0;
        }
        if (!holdAgainstDeletion(fd, name.c_str())) {
            closeDescriptor(fd); // another process swept it before the hold took
            continue;
        }
        // The descriptor stays open with its shared lock, so DeleteFileA from elsewhere is refused
        // until this process opens or deletes the file and so releases the reservation.
        reservations().add(fd);
        return number;
    }
    fail(ERROR_FILE_EXISTS);
    return 0;
}

// ---- opening

int openFlags(DWORD desiredAccess, DWORD creationDisposition)
{
    const bool reads = (desiredAccess & GENERIC_READ) != 0;
    const bool writes = (desiredAccess & GENERIC_WRITE) != 0;
    // Without GENERIC_WRITE the file opens read-only, even when no read flag was asked for.
    const int access = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (creationDisposition) {
    case CREATE_NEW:
        return access | O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
        return access | O_CREAT | O_TRUNC;
    case OPEN_EXISTING:
        return access;
    case OPEN_ALWAYS:
        return access | O_CREAT;
    case TRUNCATE_EXISTING:
        // Truncating needs write access; a read-only TRUNCATE_EXISTING is refused.
        return writes ? access | O_TRUNC : -1;
    default:
        // -1 marks an unusable request, which CreateFileA reports as an invalid parameter.
        return -1;
    }
}

bool isFolder(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

int64_t joinHalves(LONG low, LONG high)
{
    // Casts go through unsigned so the low half isn't sign-extended: low -1 with high 0 gives
    // 0xFFFFFFFF, not -1.
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 | static_cast<uint32_t>(low));
}

// ---- reading and writing

// Moves count bytes one descriptor call at a time: step(fd, done) moves part of the
// rest and gives the bytes moved, 0 at the end of the file, or -1 with errno.
template <typename Step>
BOOL transfer(HANDLE file, bool hasBuffer, DWORD count, DWORD* transferred, OVERLAPPED* overlapped, Step step)
{
    // Zeroed first so the caller sees 0 on every early failure.
    if (transferred)
        *transferred = 0;
    const int fd = handles().file(file);
    if (fd < 0)
        return fail(ERROR_INVALID_HANDLE);
    // Overlapped I/O is refused; a null buffer is accepted only for a zero-byte transfer.
    if (overlapped || (!hasBuffer && count != 0))
        return fail(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    while (done < count) {
        const ssize_t moved = step(fd, done);
        // A call interrupted by a signal before moving anything is simply repeated.
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return failErrno(errno);
        // For reads, 0 is the end of the file: the call returns TRUE with fewer bytes than asked.
        // The write step never returns 0.
        if (moved == 0)
            break;
        // The next step starts at buffer + done, so short transfers are carried on until count
        // bytes have moved.
        done += static_cast<DWORD>(moved);
        // Kept up to date on each step, so after a failure partway through it holds the bytes
        // already moved.
        if (transferred)
            *transferred = done;
    }
    return TRUE;
}

// ---- searching

bool wildcardMatch(const char* pattern, const char* name)
{
    // Matches with backtracking: star remembers the last '*' and retry the name position it stood
    // at, and on a mismatch the star takes one more character. "a*c" against "abxc" fails at 'b',
    // then at 'x', then lines up 'c'. '?' takes any one character, and letter case counts.
    const char* star = nullptr;
    const char* retry = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            retry = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++retry;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "a*" matches "a".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

void describe(const Search& search, const char* name, WIN32_FIND_DATAA& data)
{
    struct stat status;
    // Resolved relative to the open folder, so no path joining is needed; if stat fails, the entry
    // reports size 0 and a normal file.
    const bool known = fstatat(dirfd(search.folder), name, &status, 0) == 0;
    const auto size = known ? static_cast<uint64_t>(status.st_size) : 0;
    data.dwFileAttributes = known && S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    // Fits because nextMatch passes only names shorter than MAX_PATH.
    std::memcpy(data.cFileName, name, std::strlen(name) + 1);
}

bool nextMatch(Search& search, WIN32_FIND_DATAA& data)
{
    while (const dirent* entry = readdir(search.folder)) {
        // Longer names are skipped, not cut. "." and ".." come back too when the pattern matches
        // them, as "*" does.
        if (std::strlen(entry->d_name) < MAX_PATH && wildcardMatch(search.pattern.c_str(), entry->d_name)) {
            describe(search, entry->d_name, data);
            return true;
        }
    }
    return false;
}

} // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    const std::string text = path ? path : "";
    const size_t slash = text.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = text.rfind('.');
    // Only '/' separates folders and no drive is recognised, so the drive part is always empty. A
    // dot before the last slash is no extension: "/a.b/c" gives dir "/a.b/", fname "c" and ext "".
    const size_t extStart = dot == std::string::npos || dot < nameStart ? text.size() : dot;
    const struct {
        char* buffer;
        std::string text;
        size_t size;
    } parts[] = {
        {drive, "", _MAX_DRIVE},
        {dir, text.substr(0, nameStart), _MAX_DIR},
        {fname, text.substr(nameStart, extStart - nameStart), _MAX_FNAME},
        {ext, text.substr(extStart), _MAX_EXT},
    };
    // All or nothing: if any requested part is too long for its buffer, every given buffer
    // receives an empty string.
    bool fits = true;
    for (const auto& part : parts)
        fits = fits && (!part.buffer || part.text.size() < part.size);
    for (const auto& part : parts) {
        if (part.buffer)
            std::memcpy(part.buffer, fits ? part.text.c_str() : "", fits ? part.text.size() + 1 : 1);
    }
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer)
{
    const char* variable = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string folder = variable && *variable ? variable : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    // A buffer that is too small gets nothing, and the size needed with the NUL is returned:
    // "/tmp/" needs 6.
    if (folder.size() >= bufferLength)
        return static_cast<DWORD>(folder.size() + 1);
    // A null buffer with a large enough length returns 0 as the failure.
    if (!buffer)
        return fail(ERROR_INVALID_PARAMETER);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    // Success returns the length without the NUL.
    return static_cast<DWORD>(folder.size());
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName)
{
    if (!pathName || !tempFileName)
        return fail(ERROR_INVALID_PARAMETER);
    const std::string start = tempPrefixOf(prefix);
    // A slash within the first three characters would place the file in another folder, so it is
    // refused.
    if (start.find('/') != std::string::npos)
        return fail(ERROR_INVALID_PARAMETER);
    std::string folder = pathName;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // The longest possible name is checked before anything is made: folder, up to 3 prefix
    // characters, 4 digits and ".tmp" must stay below MAX_PATH, leaving room for the NUL.
    if (folder.size() + start.size() + tempNumberDigits + std::strlen(tempSuffix) >= MAX_PATH)
        return fail(ERROR_BUFFER_OVERFLOW);
    std::string name = formTempName(folder, start, unique);
    // A nonzero unique only forms the name: no file is made or checked, and unique comes back
    // unchanged even when only its low 16 bits went into the name.
    const UINT number = unique != 0 ? unique : createUniqueFile(folder, start, name);
    if (number != 0)
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return number;
}

bool matchesTempFileName(const char* fileName, const char* prefix)
{
    // Recognises bare names formed from the same prefix, with no folder: prefix "program" matches
    // "pro1A2F.tmp" but not "pro1a2f.tmp", since the digits are upper-case hex.
    const std::string start = tempPrefixOf(prefix);
    const std::string name = fileName ? fileName : "";
    const size_t digitsEnd = start.size() + tempNumberDigits;
    if (name.size() != digitsEnd + std::strlen(tempSuffix) || name.compare(0, start.size(), start) != 0 ||
        name.compare(digitsEnd, std::string::npos, tempSuffix) != 0)
        return false;
    for (size_t i = start.size(); i < digitsEnd; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* /*security*/,
                   DWORD creationDisposition, DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/)
{
    const int flags = openFlags(desiredAccess, creationDisposition);
    if (!fileName || flags < 0)
        return failHandle(ERROR_INVALID_PARAMETER);
    // A name deleted between the open and the hold is opened again: a creating open
    // then makes it anew, an opening one finds it gone.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // 0666 applies only when the file is created, and the umask still trims it.
        const int fd = open(fileName, flags | O_CLOEXEC, 0666);
        if (fd < 0)
            return failHandle(errorFromErrno(errno));
        // open can open a folder read-only, so a folder is found only here and refused.
        if (isFolder(fd)) {
            closeDescriptor(fd);
            return failHandle(ERROR_ACCESS_DENIED);
        }
        // With FILE_SHARE_DELETE no lock is taken, so DeleteFileA can remove the file while this
        // handle is open.
        if ((shareMode & FILE_SHARE_DELETE) == 0 && !holdAgainstDeletion(fd, fileName)) {
            closeDescriptor(fd);
            continue;
        }
        FileId id;
        if (idOfDescriptor(fd, id))
            reservations().release(id);
        SetLastError(ERROR_SUCCESS);
        return handles().addFile(fd);
    }
    // Eight deletions in a row between open and hold end as a sharing violation.
    return failHandle(ERROR_SHARING_VIOLATION);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod)
{
    const int fd = handles().file(file);
    if (fd < 0)
        return failPointer(ERROR_INVALID_HANDLE);
    if (moveMethod > FILE_END)
        return failPointer(ERROR_INVALID_PARAMETER);
    // Without distanceHigh the 32-bit distance is sign-extended, so -1 moves back one byte; with
    // it, the two halves form one signed 64-bit distance.
    const int64_t move = distanceHigh ? joinHalves(distance, *distanceHigh) : distance;
    struct stat status;
    off_t base = 0;
    if (moveMethod == FILE_CURRENT)
        base = lseek(fd, 0, SEEK_CUR);
    else if (moveMethod == FILE_END)
        base = fstat(fd, &status) == 0 ? status.st_size : -1;
    // A failed lseek or fstat leaves base at -1 with errno set.
    if (base < 0)
        return failPointer(errorFromErrno(errno));
    int64_t target = 0;
    // Overflow is checked before the sign, so a huge distance can't wrap into a valid-looking
    // target.
    if (__builtin_add_overflow(static_cast<int64_t>(base), move, &target))
        return failPointer(ERROR_INVALID_PARAMETER);
    if (target < 0)
        return failPointer(ERROR_NEGATIVE_SEEK);
    // Without a high half, the result must stay below 0xFFFFFFFF, the failure value, so a target
    // of 4 GiB needs distanceHigh.
    if (!distanceHigh && target >= INVALID_SET_FILE_POINTER)
        return failPointer(ERROR_INVALID_PARAMETER);
    if (lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0)
        return failPointer(errorFromErrno(errno));
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(target >> 32);
    // The last error is set on success because, with a high half, a target such as 0x1FFFFFFFF
    // returns 0xFFFFFFFF as its low half, and the caller tells that apart from failure by the last
    // error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(target);
}

BOOL SetEndOfFile(HANDLE file)
{
    const int fd = handles().file(file);
    if (fd < 0)
        return fail(ERROR_INVALID_HANDLE);
    const off_t end = lseek(fd, 0, SEEK_CUR);
    struct stat status;
    if (end < 0 || fstat(fd, &status) != 0)
        return failErrno(errno);
    // The new bytes are allocated when the file grows, so later writes into them have room;
    // posix_fallocate extends the size itself. When the file system can't allocate, ftruncate
    // below only extends the size.
    if (end > status.st_size) {
        const int error = posix_fallocate(fd, status.st_size, end - status.st_size);
        if (error == 0)
            return TRUE;
        if (error != EOPNOTSUPP && error != EINVAL)
            return failErrno(error);
    }
    // Reached when the file shrinks, when its end is unchanged, or when allocation is unsupported.
    if (ftruncate(fd, end) != 0)
        return failErrno(errno);
    return TRUE;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* transferred, OVERLAPPED* overlapped)
{
    return transfer(file, buffer != nullptr, count, transferred, overlapped, [buffer, count](int fd, DWORD done) {
        return read(fd, static_cast<char*>(buffer) + done, count - done);
    });
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* transferred, OVERLAPPED* overlapped)
{
    return transfer(file, buffer != nullptr, count, transferred, overlapped, [buffer, count](int fd, DWORD done) {
        const ssize_t written = write(fd, static_cast<const char*>(buffer) + done, count - done);
        if (written == 0)
            errno = ENOSPC; // a file write that takes nothing has no room left
        return written == 0 ? -1 : written;
    });
}

BOOL FlushFileBuffers(HANDLE file)
{
    const int fd = handles().file(file);
    if (fd < 0)
        return fail(ERROR_INVALID_HANDLE);
    if (fsync(fd) != 0)
        return failErrno(errno);
    return TRUE;
}

BOOL CloseHandle(HANDLE object)
{
    // Only file handles close here; a search handle isn't in the file map and fails as invalid, so
    // it must go to FindClose.
    const int fd = handles().takeFile(object);
    if (fd < 0)
        return fail(ERROR_INVALID_HANDLE);
    closeDescriptor(fd);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName)
{
    if (!fileName)
        return fail(ERROR_INVALID_PARAMETER);
    struct stat status;
    // lstat looks at the name itself, so a symbolic link is deleted, not its target.
    if (lstat(fileName, &status) != 0)
        return failErrno(errno);
    if (S_ISDIR(status.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    // Releasing first drops this process's own reservation lock, which would otherwise block the
    // exclusive lock below.
    reservations().release(idOf(status));
    // Deleting needs the exclusive lock that no holding handle leaves free; the lock
    // is kept until the name is gone.
    const int fd = S_ISREG(status.st_mode) ? open(fileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd >= 0) {
        FileId id;
        // Any flock failure other than EWOULDBLOCK, such as a file system without locks, lets the
        // deletion go ahead.
        const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        // The opened file must be the one lstat saw; if the name changed between the two, the lock
        // belongs to another file and the call is refused.
        if (held || !idOfDescriptor(fd, id) || id != idOf(status)) {
            closeDescriptor(fd);
            return fail(ERROR_SHARING_VIOLATION);
        }
    }
    const int result = unlink(fileName);
    // errno is saved before closing, which may change it.
    const int error = errno;
    if (fd >= 0)
        closeDescriptor(fd);
    return result == 0 ? TRUE : failErrno(error);
}

BOOL GetDiskFreeSpaceExA(LPCSTR directory, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes)
{
    struct statvfs volume;
    if (statvfs(directory ? directory : ".", &volume) != 0)
        return failErrno(errno);
    // Block counts are in f_frsize units; f_bavail leaves out the space reserved for the
    // superuser, which f_bfree includes.
    const ULONGLONG unit = volume.f_frsize;
    if (freeToCaller)
        freeToCaller->QuadPart = volume.f_bavail * unit;
    if (totalBytes)
        totalBytes->QuadPart = volume.f_blocks * unit;
    if (totalFreeBytes)
        totalFreeBytes->QuadPart = volume.f_bfree * unit;
    return TRUE;
}

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data)
{
    if (!pattern || !data)
        return failHandle(ERROR_INVALID_PARAMETER);
    const std::string text = pattern;
    const size_t slash = text.rfind('/');
    // The folder keeps its trailing slash; a pattern with no slash searches the current folder.
    const std::string folder = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    DIR* opened = opendir(folder.empty() ? "." : folder.c_str());
    if (!opened)
        return failHandle(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno));
    auto search = std::make_unique<Search>(opened, text.substr(folder.size()));
    // With no match, the stream is closed when search is destroyed, and no handle is given out.
    if (!nextMatch(*search, *data))
        return failHandle(ERROR_FILE_NOT_FOUND);
    return handles().addSearch(std::move(search));
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data)
{
    Search* found = handles().search(search);
    if (!found)
        return fail(ERROR_INVALID_HANDLE);
    if (!data)
        return fail(ERROR_INVALID_PARAMETER);
    return nextMatch(*found, *data) ? TRUE : fail(ERROR_NO_MORE_FILES);
}

BOOL FindClose(HANDLE search)
{
    // The taken Search is destroyed here, closing its directory stream.
    if (!handles().takeSearch(search))
        return fail(ERROR_INVALID_HANDLE);
    return TRUE;
}
